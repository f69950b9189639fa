#include <engine/svg/ClassStyles.h>

#include <engine/svg/NameHash.h>

#include <algorithm>
#include <cstdint>

#include "XmlText.h"

namespace engine::svg {
namespace {

using namespace xmltext;

// Decodes one UTF-8 sequence at s[i] (advancing i); malformed bytes stand for themselves.
char32_t NextCodePoint(std::string_view s, std::size_t& i) noexcept {
  const auto b0 = static_cast<std::uint8_t>(s[i++]);
  if (b0 < 0xC0) return b0;
  const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  if (i + extra > s.size()) return b0;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return b0;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra;
  return cp;
}

// Simple lower-case mapping of the Latin, Greek and Cyrillic letters.
char32_t FoldCase(char32_t cp) noexcept {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp >= 0x100 && cp <= 0x17F) {
    // Pairs upper/lower, even/odd, except the block 0x139..0x148 and 0x179..0x17E (odd/even).
    const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (cp == 0x178) return 0xFF;
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    if (oddUpper) return (cp & 1) ? cp + 1 : cp;
    return (cp & 1) ? cp : cp + 1;
  }
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 32;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  return cp;
}

bool IsSelectorByte(char c) noexcept {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
}

// Skips a rule whose selector the reader does not support, from anywhere inside
// its selector: a statement (an at-rule such as @import) ends at its ';', a rule
// at the '}' that closes its first '{', counting nested braces (@media blocks).
// Comments and quoted strings are passed over whole. Always advances.
void SkipRule(std::string_view text, std::size_t& i) noexcept {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
      continue;
    }
    ++i;
    if (c == '"' || c == '\'') {
      while (i < text.size() && text[i] != c) i += text[i] == '\\' ? 2 : 1;
      if (i < text.size()) ++i;
    } else if (c == ';' && depth == 0) {
      return;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth <= 0) {
      return;
    }
  }
  i = text.size();
}

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept {
  bool needCodePoints = false;
  if (a.size() == b.size()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (LowerAscii(a[i]) == LowerAscii(b[i])) continue;
      if (static_cast<std::uint8_t>(a[i]) < 128 && static_cast<std::uint8_t>(b[i]) < 128) return false;
      needCodePoints = true;
      break;
    }
    if (!needCodePoints) return true;
  } else {
    needCodePoints = true;
  }
  // A byte above 127 may differ: compare folded code points from the start.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

int TClassStylesList::Find(std::string_view name) {
  if (FMod == 0) return -1;
  FNameHash = NameHash(name);
  int index = FBuckets[(FNameHash & 0x7FFFFFFFu) % static_cast<std::uint32_t>(FMod)];
  while (index >= 0) {
    const TClassStyleListItem& item = FItems[index];
    if (item.Hash == FNameHash && SameTextIgnoringCase(item.Name, name)) return index;
    index = item.Next;
  }
  return -1;
}

void TClassStylesList::InsertIntoBucket(int index) noexcept {
  TClassStyleListItem& item = FItems[index];
  std::int32_t& head = FBuckets[(item.Hash & 0x7FFFFFFFu) % static_cast<std::uint32_t>(FMod)];
  item.Next = head;
  head = index;
}

void TClassStylesList::Grow(int newCapacity) {
  const int capacity = Capacity();
  if (newCapacity < 0) newCapacity = capacity > 4 ? capacity * 2 : 5;
  if (newCapacity <= capacity) return;
  FItems.resize(newCapacity);
  FMod = newCapacity % 2 == 0 ? newCapacity + 1 : newCapacity;
  FBuckets.assign(FMod, -1);
  for (int i = 0; i < FCount; ++i) InsertIntoBucket(i);
  ++FGrowCount;
}

std::uint32_t TClassStylesList::AddBlock(std::string_view style) {
  FBlocks.emplace_back(style);
  return static_cast<std::uint32_t>(FBlocks.size() - 1);
}

void TClassStylesList::AddRule(std::string_view name, std::uint32_t block) {
  const int found = Find(name);
  if (found >= 0) {
    FItems[found].Blocks.push_back(block);
    return;
  }
  // Find leaves FNameHash stale when the table has never grown.
  if (FMod == 0) FNameHash = NameHash(name);
  if (FCount == Capacity()) Grow();
  TClassStyleListItem& item = FItems[FCount];
  item.Hash = FNameHash;
  item.Name = LowerCaseAscii(name);
  item.Blocks.assign(1, block);
  InsertIntoBucket(FCount);
  ++FCount;
}

void TClassStylesList::AddAppendStyle(std::string_view name, std::string_view style) {
  AddRule(name, AddBlock(style));
}

std::string TClassStylesList::JoinedStyle(int index) const {
  std::string text;
  for (const std::uint32_t block : FItems[index].Blocks) {
    if (!text.empty() && text.back() != ';') text += ';';
    text += FBlocks[block];
  }
  return text;
}

std::string TClassStylesList::GetStyle(std::string_view name) {
  const int found = Find(name);
  return found < 0 ? std::string() : JoinedStyle(found);
}

void TClassStylesList::Preallocate(int additionalItemCount) {
  if (additionalItemCount <= 2 || Capacity() - FCount >= additionalItemCount) return;
  // At least doubling: growing re-chains every item, so a style sheet of many
  // selector lists regrows the table a logarithmic number of times, not once
  // per list.
  Grow(std::max(Capacity() + additionalItemCount, 2 * Capacity()));
}

void TClassStylesList::Clear() noexcept {
  FCount = 0;
  FMod = 0;
  FItems.clear();
  FBuckets.clear();
  FBlocks.clear();
  FGrowCount = 0;
}

// sheet:    ["<![CDATA["] { rule }
// rule:     selector { ',' selector } '{' declarations '}'
// selector: ('#' | '.' | letter) { letter | digit | '-' | '_' | ':' }
// A rule with any other selector form (descendants, compounds, '*', '@media',
// '@import', ...) is skipped alone, and reading goes on with the next rule.
void ReadStyleSheet(std::string_view text, TClassStylesList& table) {
  table.Clear();
  AddStyleSheet(text, table);
}

void AddStyleSheet(std::string_view text, TClassStylesList& table) {
  std::size_t i = 0;
  while (i < text.size() && IsWhite(text[i])) ++i;
  if (i >= text.size()) return;
  if (text.size() - i >= 9 && SameTextAscii(text.substr(i, 9), "<![cdata[")) i += 9;

  std::vector<std::string> pending;
  const auto skipRule = [&] {
    pending.clear();
    SkipRule(text, i);
  };
  for (;;) {
    SkipBlanksAndComments(text, i);
    if (i >= text.size()) return;
    const char first = text[i];
    if (first != '#' && first != '.' && !IsAsciiLetter(first)) {
      skipRule();
      continue;
    }
    const std::size_t start = i++;
    while (i < text.size() && IsSelectorByte(text[i])) ++i;
    pending.push_back(LowerCaseAscii(text.substr(start, i - start)));

    SkipBlanksAndComments(text, i);
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (i >= text.size()) return;
    if (text[i] != '{') {
      skipRule();
      continue;
    }
    const std::size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) return;
    const std::string_view block = Trimmed(text.substr(i + 1, close - i - 1));
    if (!block.empty()) {
      table.Preallocate(static_cast<int>(pending.size()));
      const std::uint32_t stored = table.AddBlock(block);
      for (const std::string& selector : pending) table.AddRule(selector, stored);
    }
    pending.clear();
    i = close + 1;
  }
}

}  // namespace engine::svg
