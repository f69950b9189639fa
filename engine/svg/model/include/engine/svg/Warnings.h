#pragma once

// Warnings of loading and drawing: things the engine left out of a picture
// on purpose (a reference cycle cut, a shape over the point budget), for the
// programs to show beside the result. Loading and drawing never fail for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::svg {

enum class TSvgWarningKind : std::uint8_t {
  wkReferenceCycle,  // a reference that would draw itself again was cut at load
  wkPointBudget,     // shapes after the drawing's point budget was spent were left out
  wkLayerBudget,     // a layer over the drawing's layer-pixel budget was left out
  wkNestingDepth,    // elements past the nesting depth limit were left out at load
  wkEntityBudget,    // the load stopped at the entity nesting or expansion limit
  wkStyleBudget,     // style rules past the style-match budget were not applied
  wkDocumentSize,    // the root's width or height is NaN, infinite or negative: nothing drawn
};

struct TSvgWarning {
  TSvgWarningKind kind;
  std::string text;
};

// A bounded list of warnings: the same text is kept once, and after
// kMaxWarnings entries further ones are dropped (a hostile document could
// otherwise produce one per element).
class TSvgWarnings {
public:
  static constexpr std::size_t kMaxWarnings = 32;

  void Add(TSvgWarningKind kind, std::string_view text);
  // Appends the other list's warnings (same rules).
  void Append(const TSvgWarnings& other);
  bool Contains(TSvgWarningKind kind) const noexcept;
  void Clear() noexcept { fItems.clear(); }
  bool Empty() const noexcept { return fItems.empty(); }
  const std::vector<TSvgWarning>& Items() const noexcept { return fItems; }

private:
  std::vector<TSvgWarning> fItems;
};

}  // namespace engine::svg
