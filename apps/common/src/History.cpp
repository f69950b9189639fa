/*
 * Keeps a list of recently used texts, newest first, with one of them current, and stores it in an
 * ini section. Add moves a known text to the top or inserts a new one through InsertTop, while
 * Append adds at the end so that loading keeps the saved order. The current index is -1 when
 * nothing is selected.
 */
#include "apps/History.h"

#include <algorithm>

#include "apps/IniFile.h"

namespace apps {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string HistoryKey(std::size_t index) { return "History" + std::to_string(index); }

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

void THistory::SetCurrent(int index) noexcept {
  // An index outside the list, negative or too large, clears the selection.
  fCurrent = index >= 0 && static_cast<std::size_t>(index) < fItems.size() ? index : -1;
}

std::string THistory::CurrentText() const {
  return fCurrent >= 0 ? fItems[static_cast<std::size_t>(fCurrent)] : std::string();
}

int THistory::Find(std::string_view text) const {
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (SameText(fItems[i], text)) return static_cast<int>(i);
  }
  return -1;
}

void THistory::Add(std::string_view text) {
  if (text.empty()) return;
  const int index = Find(text);
  if (index >= 0) {
    // The old entry is replaced rather than moved, so the newest spelling wins: adding "/Icons" to
    // a list with "/icons" leaves only "/Icons".
    fItems.erase(fItems.begin() + index);
    fItems.insert(fItems.begin(), std::string(text));
    fCurrent = 0;
    return;
  }
  InsertTop(text, fMaxCount);
}

void THistory::InsertTop(std::string_view text, std::size_t limit) {
  // Without this, a limit of 0 would call pop_back on an empty list.
  if (limit == 0) return;
  while (fItems.size() >= limit) fItems.pop_back();
  fItems.insert(fItems.begin(), std::string(text));
  fCurrent = 0;
}

void THistory::Clear() noexcept {
  fItems.clear();
  fCurrent = -1;
}

void THistory::Append(std::string_view text) {
  fItems.emplace_back(text);
  if (fCurrent < 0) fCurrent = 0;
}

bool LoadHistory(const TIniFile& ini, std::string_view section, THistory& history) {
  if (!ini.SectionExists(section)) return false;
  history.Clear();
  for (std::size_t i = 0; i < history.MaxCount(); ++i) {
    const std::string value = ini.ReadString(section, HistoryKey(i), "");
    // Missing or empty keys are skipped, so gaps in the section close up.
    if (!value.empty()) history.Append(value);
  }
  history.SetCurrent(history.Empty() ? -1 : 0);
  return true;
}

void SaveHistory(TIniFile& ini, std::string_view section, const THistory& history) {
  ini.EraseSection(section);
  const std::size_t count = std::min(history.MaxCount(), history.Count());
  std::size_t key = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The number advances only after a successful write, which keeps the saved keys consecutive.
    if (ini.WriteString(section, HistoryKey(key), history.Items()[i])) ++key;
  }
}

}  // namespace apps
