#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine::svg {

// One selector of a style sheet with the declaration blocks of its rules.
struct TClassStyleListItem {
  std::uint32_t Hash = 0;  // NameHash of Name
  int Next = -1;           // next item of the same bucket, -1 at the end
  std::string Name;        // selector, lower-cased, with its prefix: "circle", ".st0", "#logo"
  // Its declaration blocks (TClassStylesList::BlockText), in style-sheet
  // order; later ones win. Blocks are only ever appended, so the first n of
  // them are the selector's rules as they stood when it had n.
  std::vector<std::uint32_t> Blocks;
};

// Selector table filled from style elements: a hash table with chained
// buckets whose capacity is the length of FItems and whose bucket count
// (FMod) is always odd, or 0 while the table has never grown. Each
// declaration block is stored once, however many selectors share it and
// however often a selector is repeated: items keep block numbers, so the
// table grows with the style sheets' text, not with selectors times blocks.
class TClassStylesList {
public:
  // Stores a declaration block and returns its number.
  std::uint32_t AddBlock(std::string_view style);
  // Appends block `block` to the rules of Name, adding an item for Name when
  // it has none.
  void AddRule(std::string_view name, std::uint32_t block);
  // AddRule(name, AddBlock(style)).
  void AddAppendStyle(std::string_view name, std::string_view style);
  // The item index of Name, or -1.
  [[nodiscard]] int IndexOf(std::string_view name) { return Find(name); }
  // The declaration text of Name: its blocks joined by ";" (none where the
  // text so far is empty or ends in one), or empty.
  [[nodiscard]] std::string GetStyle(std::string_view name);
  // Makes room for additionalItemCount more items when that count is above 2
  // and the room left is smaller: the capacity grows by the count, or doubles
  // when that is more.
  void Preallocate(int additionalItemCount);
  void Clear() noexcept;

  [[nodiscard]] int Count() const noexcept { return FCount; }
  [[nodiscard]] int Capacity() const noexcept { return static_cast<int>(FItems.size()); }
  [[nodiscard]] int BucketCount() const noexcept { return FMod; }
  // Times the table regrew (re-chaining every item) since the last Clear.
  [[nodiscard]] int GrowCount() const noexcept { return FGrowCount; }
  [[nodiscard]] const TClassStyleListItem& Item(int index) const { return FItems[index]; }
  [[nodiscard]] std::size_t BlockCount() const noexcept { return FBlocks.size(); }
  // Stays in place, unchanged, until Clear.
  [[nodiscard]] std::string_view BlockText(std::uint32_t block) const { return FBlocks[block]; }
  // The text of the item at `index` as GetStyle gives it.
  [[nodiscard]] std::string JoinedStyle(int index) const;

private:
  int Find(std::string_view name);  // item index or -1; sets FNameHash
  void Grow(int newCapacity = -1);
  void InsertIntoBucket(int index) noexcept;

  std::vector<TClassStyleListItem> FItems;
  std::vector<std::int32_t> FBuckets;
  std::deque<std::string> FBlocks;  // a deque: adding a block never moves another's text
  int FCount = 0;
  int FMod = 0;
  int FGrowCount = 0;
  std::uint32_t FNameHash = 0;
};

// Reads the text of a style element into `table` (which is cleared first).
// Accepts rules whose selectors are element names, ".class" or "#id", grouped
// with commas, each followed by a "{...}" block. A rule with any other selector
// (or a selector list with one) is skipped alone, up to its matching "}" or, for
// a statement such as @import, its ";". A leading "<![CDATA[" is skipped.
void ReadStyleSheet(std::string_view text, TClassStylesList& table);
// Reads a style sheet as ReadStyleSheet does, adding its rules to those already
// in `table`: a selector found there gets the new declarations appended after
// its old ones, so that they win where both set the same property.
void AddStyleSheet(std::string_view text, TClassStylesList& table);

// Case-insensitive name comparison of the selector table: ASCII letters are
// folded, and where a byte above 127 differs, Unicode letters of the Latin,
// Greek and Cyrillic blocks are folded too.
[[nodiscard]] bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace engine::svg
