#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "apps/History.h"

// Where the PNG-to-icon window saves: each source directory remembers the
// directory its icon went to last (or that it went next to the PNG images), and
// the destination controls follow the current source directory.
namespace apps {

class TIniFile;

// The memory of one source directory: the destination directory chosen for it,
// empty for "next to the PNG images".
struct TItemInfo {
  std::string InfoString;
};

struct TSourceItem {
  std::string Dir;
  TItemInfo Info;
};

// The source directory history with the remembered destination of each entry.
class TSourceHistory {
public:
  static constexpr std::size_t kMaxCount = 25;

  const std::vector<TSourceItem>& Items() const noexcept { return fItems; }
  std::size_t Count() const noexcept { return fItems.size(); }
  int Current() const noexcept { return fCurrent; }
  void SetCurrent(int index) noexcept;
  // Null without a current entry.
  const TSourceItem* CurrentItem() const noexcept;
  TSourceItem* CurrentItem() noexcept;
  std::string CurrentDir() const;

  // An empty text changes nothing. An entry already present (letter case ignored)
  // moves to the top with its remembered destination, spelled as given; a new one
  // goes on top with none, the last entry dropped first when kMaxCount are held.
  // The top entry becomes current.
  void Add(std::string_view dir);
  void Clear() noexcept;

  // Section ImageDirs: Src00 ... Src24 with Dest00 ... beside them. Load leaves
  // the history unchanged when the section is missing; Save erases and rewrites
  // the section, a Dest key only where a destination is remembered.
  bool Load(const TIniFile& ini, std::string_view section);
  void Save(TIniFile& ini, std::string_view section) const;

private:
  std::vector<TSourceItem> fItems;
  int fCurrent = -1;
};

// The destination controls of the window: the "Same as PNG" / "Select other
// directory" choice, the destination box with its history, and whether box and
// directory button are enabled. The window shows this state and reports events.
class TIconDestinations {
public:
  static constexpr std::size_t kDestHistorySize = 15;
  // A remembered destination that is not in the box yet is inserted while the
  // box holds fewer than this many entries (the last is dropped otherwise).
  static constexpr std::size_t kRememberedLimit = 50;

  TSourceHistory Sources;
  THistory Dests{kDestHistorySize};
  // The destination box's text.
  std::string DestText;
  // True while "Select other directory" applies; box and button are then enabled.
  bool OtherDir = false;

  // Brings the destination controls in line with the current source entry.
  void UpdateDestination();
  // "Same as PNG" clicked: the current source forgets its destination.
  void SameAsPngClicked();
  // "Select other directory" clicked. With a destination text it is remembered for
  // the current source; without one, false: the caller runs the destination
  // button's action (ChooseDestinationStart, then DestinationChosen).
  [[nodiscard]] bool OtherDirClicked();
  // The destination chosen in the directory chooser.
  void DestinationChosen(std::string_view dir);
  // An entry picked in the destination box's list.
  void DestinationClosedUp(int index);
  // A source directory chosen in the directory chooser, or picked in the box.
  void SourceChosen(std::string_view dir);
  void SourceClosedUp(int index);

  // Where the save dialog opens: the source box's text with "Same as PNG", the
  // destination text otherwise.
  std::string SaveDialogDir(std::string_view sourceText) const;

private:
  void Remember(std::string_view dir);
};

}  // namespace apps
