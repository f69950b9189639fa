#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::svg {

// One selector of a style sheet with its declaration text.
struct TClassStyleListItem {
  std::uint32_t Hash = 0;  // NameHash of Name
  int Next = -1;           // next item of the same bucket, -1 at the end
  std::string Name;        // selector, lower-cased, with its prefix: "circle", ".st0", "#logo"
  std::string Style;       // declaration text
};

// Selector table filled from style elements: a hash table with chained
// buckets whose capacity is the length of FItems and whose bucket count
// (FMod) is always odd, or 0 while the table has never grown.
class TClassStylesList {
public:
  // Appends Style to the text of Name (joined by ";" unless the existing text
  // is empty or already ends in ";"), or adds a new item for Name.
  void AddAppendStyle(std::string_view name, std::string_view style);
  // Declaration text stored for Name, or empty.
  [[nodiscard]] std::string_view GetStyle(std::string_view name);
  // Grows the capacity by additionalItemCount when that count is above 2.
  void Preallocate(int additionalItemCount);
  void Clear() noexcept;

  [[nodiscard]] int Count() const noexcept { return FCount; }
  [[nodiscard]] int Capacity() const noexcept { return static_cast<int>(FItems.size()); }
  [[nodiscard]] int BucketCount() const noexcept { return FMod; }
  [[nodiscard]] const TClassStyleListItem& Item(int index) const { return FItems[index]; }

private:
  int Find(std::string_view name);  // item index or -1; sets FNameHash
  void Grow(int newCapacity = -1);
  void InsertIntoBucket(int index) noexcept;

  std::vector<TClassStyleListItem> FItems;
  std::vector<std::int32_t> FBuckets;
  int FCount = 0;
  int FMod = 0;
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
