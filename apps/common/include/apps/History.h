#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Directory histories of the windows and their place in the settings file.
namespace apps {

class TIniFile;

// True when the two texts are equal without regard to ASCII letter case.
bool SameText(std::string_view a, std::string_view b);

// The entries of a history box, newest first, with the box's current entry.
class THistory {
public:
  explicit THistory(std::size_t maxCount) : fMaxCount(maxCount) {}

  std::size_t MaxCount() const noexcept { return fMaxCount; }
  const std::vector<std::string>& Items() const noexcept { return fItems; }
  std::size_t Count() const noexcept { return fItems.size(); }
  bool Empty() const noexcept { return fItems.empty(); }
  // -1 when there is no current entry.
  int Current() const noexcept { return fCurrent; }
  void SetCurrent(int index) noexcept;
  // The current entry's text; empty without one.
  std::string CurrentText() const;
  // The box shows a drop-down list only when it has more than one entry to offer;
  // otherwise it is a plain edit field.
  bool IsDropDown() const noexcept { return fItems.size() > 1; }
  // Index of `text` (letter case ignored), -1 when absent.
  int Find(std::string_view text) const;

  // An empty text changes nothing. A text already present (letter case ignored)
  // moves to the top, spelled as given; a new text goes on top, the last entry
  // dropped first when MaxCount() are held. The top entry becomes current.
  void Add(std::string_view text);
  // Puts a new text on top after dropping the last entry when `limit` are held;
  // the top entry becomes current. Does not look for an existing entry.
  void InsertTop(std::string_view text, std::size_t limit);
  void Clear() noexcept;
  // Appends in order without any check; used when loading.
  void Append(std::string_view text);

private:
  std::size_t fMaxCount;
  std::vector<std::string> fItems;
  int fCurrent = -1;
};

// When `section` exists: empties the history and reads History0 up to
// History<MaxCount-1>, appending every non-empty value (gaps are skipped); the
// first entry becomes current. False, and the history unchanged, when the section
// is missing.
bool LoadHistory(const TIniFile& ini, std::string_view section, THistory& history);
// Erases `section` and writes the first min(MaxCount, Count) entries as History0,
// History1, ... (entries that cannot be stored in one line are left out).
void SaveHistory(TIniFile& ini, std::string_view section, const THistory& history);

}  // namespace apps
