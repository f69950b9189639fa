/*
 * Remembers source folders together with the destination last used for each, and keeps the
 * destination controls in step with the current source. Choosing a source goes through
 * UpdateDestination, which sets DestText and OtherDir from the remembered text; choosing a
 * destination writes that text back through Remember. An empty remembered text means that the
 * output goes to the source folder itself.
 */
#include "apps/IconDestinations.h"

#include <algorithm>
#include <cstdio>

#include "apps/IniFile.h"

namespace apps {
namespace {

// The keys have at least two digits: Src00, Dest00, ..., Src24.
std::string NumberedKey(std::string_view prefix, std::size_t index) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%.2zu", index);
  return std::string(prefix) + digits;
}

}  // namespace

void TSourceHistory::SetCurrent(int index) noexcept {
  fCurrent = index >= 0 && static_cast<std::size_t>(index) < fItems.size() ? index : -1;
}

// The pointer leads into fItems, so it must not be kept across Add, Clear or Load.
const TSourceItem* TSourceHistory::CurrentItem() const noexcept {
  return fCurrent >= 0 ? &fItems[static_cast<std::size_t>(fCurrent)] : nullptr;
}

TSourceItem* TSourceHistory::CurrentItem() noexcept {
  return fCurrent >= 0 ? &fItems[static_cast<std::size_t>(fCurrent)] : nullptr;
}

std::string TSourceHistory::CurrentDir() const {
  const TSourceItem* item = CurrentItem();
  return item ? item->Dir : std::string();
}

void TSourceHistory::Add(std::string_view dir) {
  if (dir.empty()) return;
  const auto same = [&](const TSourceItem& item) { return SameText(item.Dir, dir); };
  const auto found = std::find_if(fItems.begin(), fItems.end(), same);
  TSourceItem item{std::string(dir), {}};
  if (found != fItems.end()) {
    // A folder chosen again keeps its remembered destination.
    item.Info = std::move(found->Info);
    fItems.erase(found);
  } else if (fItems.size() >= kMaxCount) {
    // Drops the oldest entries to leave room for the one inserted below.
    fItems.resize(kMaxCount - 1);
  }
  fItems.insert(fItems.begin(), std::move(item));
  fCurrent = 0;
}

void TSourceHistory::Clear() noexcept {
  fItems.clear();
  fCurrent = -1;
}

bool TSourceHistory::Load(const TIniFile& ini, std::string_view section) {
  if (!ini.SectionExists(section)) return false;
  Clear();
  for (std::size_t i = 0; i < kMaxCount; ++i) {
    std::string dir = ini.ReadString(section, NumberedKey("Src", i), "");
    if (dir.empty()) continue;
    fItems.push_back({std::move(dir), {ini.ReadString(section, NumberedKey("Dest", i), "")}});
  }
  fCurrent = fItems.empty() ? -1 : 0;
  return true;
}

void TSourceHistory::Save(TIniFile& ini, std::string_view section) const {
  ini.EraseSection(section);
  const std::size_t count = std::min(kMaxCount, fItems.size());
  std::size_t key = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TSourceItem& item = fItems[i];
    // When a source cannot be written, its destination is skipped too and the number is used
    // again, so that Src and Dest keys with the same number belong together.
    if (!ini.WriteString(section, NumberedKey("Src", key), item.Dir)) continue;
    if (!item.Info.InfoString.empty()) {
      ini.WriteString(section, NumberedKey("Dest", key), item.Info.InfoString);
    }
    ++key;
  }
}

void TIconDestinations::UpdateDestination() {
  const TSourceItem* item = Sources.CurrentItem();
  const std::string remembered = item ? item->Info.InfoString : std::string();
  if (remembered.empty()) {
    OtherDir = false;
    DestText.clear();
    return;
  }
  const int index = Dests.Find(remembered);
  if (index < 0) {
    // The remembered folder may have dropped out of the destination list; it is put back under
    // kRememberedLimit instead of the list's own limit.
    Dests.InsertTop(remembered, kRememberedLimit);
  } else {
    Dests.SetCurrent(index);
  }
  DestText = Dests.CurrentText();
  OtherDir = true;
}

void TIconDestinations::Remember(std::string_view dir) {
  if (TSourceItem* item = Sources.CurrentItem()) item->Info.InfoString = std::string(dir);
}

void TIconDestinations::SameAsPngClicked() {
  // DestText stays as it is, so OtherDirClicked can bring the same folder back.
  Remember("");
  OtherDir = false;
}

bool TIconDestinations::OtherDirClicked() {
  // With no folder to switch to, nothing changes and false tells the caller so.
  if (DestText.empty()) return false;
  Remember(DestText);
  OtherDir = true;
  return true;
}

void TIconDestinations::DestinationChosen(std::string_view dir) {
  if (dir.empty()) return;
  DestText = std::string(dir);
  Dests.Add(dir);
  Remember(dir);
  OtherDir = true;
}

void TIconDestinations::DestinationClosedUp(int index) {
  Dests.SetCurrent(index);
  // An index outside the list leaves both the text and the remembered folder alone.
  if (Dests.Current() < 0) return;
  DestText = Dests.CurrentText();
  Remember(DestText);
}

void TIconDestinations::SourceChosen(std::string_view dir) {
  // Add has to come first: it makes this source current, and UpdateDestination reads the current
  // one.
  Sources.Add(dir);
  UpdateDestination();
}

void TIconDestinations::SourceClosedUp(int index) {
  Sources.SetCurrent(index);
  UpdateDestination();
}

std::string TIconDestinations::SaveDialogDir(std::string_view sourceText) const {
  return OtherDir ? DestText : std::string(sourceText);
}

}  // namespace apps
