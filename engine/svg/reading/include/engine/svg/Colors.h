#pragma once

// The named colours of SVG and their hash index.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <engine/svg/Values.h>

namespace engine::svg {

struct TColorConst {
  std::string_view ColorName;  // lower case
  TColor32 ColorValue;
};

// The 149 colour keywords (currentcolor gives ColorCurrent, none gives 0).
std::span<const TColorConst> NamedColors() noexcept;

struct TColorConstMapItem {
  std::uint32_t Hash = 0;                    // NameHash of the name
  const TColorConstMapItem* Next = nullptr;  // next item of the same bucket
  const TColorConst* Data = nullptr;
};

// Chained hash index over a colour table: 2 * count + 1 buckets, an item in
// bucket (Hash with the top bit cleared) mod FMod, items pushed at the head
// of their chain in table order. Read-only after construction.
class TColorConstList {
public:
  explicit TColorConstList(std::span<const TColorConst> colors);
  TColorConstList(const TColorConstList&) = delete;
  TColorConstList& operator=(const TColorConstList&) = delete;

  // Case-insensitive lookup; color is unchanged when the name is unknown.
  bool GetColorValue(std::string_view colorName, TColor32& color) const noexcept;
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  int BucketCount() const noexcept { return static_cast<int>(FMod); }

private:
  std::vector<TColorConstMapItem> FItems;
  std::vector<const TColorConstMapItem*> FBuckets;
  std::uint32_t FMod = 0;
};

// The process-wide index over NamedColors(), built on first call (thread-safe
// function-local static) and freed at exit.
const TColorConstList& ColorConstList();
// Builds the index up front; idempotent. Part of the engine start-up.
void InitColorConstList();

}  // namespace engine::svg
