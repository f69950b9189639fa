/*
 * Parses INI text into an ordered list of sections and entries, answers lookups from it and writes
 * it back as text. Load goes through SetText and Save through Text, so comments, blank lines and
 * unreadable lines do not survive a round trip. Names match without regard to ASCII case but keep
 * the spelling first seen. Reads go through FindSection and never add anything, while SetText and
 * WriteString create missing sections through SectionForWriting.
 */
#include "apps/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "apps/FileIO.h"

namespace apps {
namespace {

// Independent of the locale, and bytes outside A to Z are unchanged, so UTF-8 names must match
// exactly beyond ASCII.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Removing '\r' lets files with CRLF line ends parse like LF ones. The result points into `text`
// and lives no longer than it.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void TIniFile::Load(const std::string& path) {
  try {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, kMaxIniBytes);
    SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const EFileError&) {
    // An unreadable file leaves an empty list, not the previous content, so later reads return
    // their fallbacks.
    fSections.clear();
  }
}

void TIniFile::SetText(std::string_view text) {
  fSections.clear();
  // A UTF-8 byte-order mark written by other editors is not part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TSection* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // The last line may lack a newline; `end` is then npos and the rest of the text is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without ']' is ignored, and the keys after it still go to the section before.
      if (close == std::string_view::npos) continue;
      // A repeated section name returns the existing section, so its keys are merged.
      // SectionForWriting may grow the list, which is why `current` is taken afresh from its
      // result.
      current = &SectionForWriting(Trimmed(line.substr(1, close - 1)));
      continue;
    }
    // Splits at the first '=', so `a=b=c` gives key `a` and value `b=c`. Entries before the first
    // section are dropped.
    const std::size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) continue;
    // The first occurrence of a key wins, as readers of this format do.
    const auto same = [&](const TEntry& e) { return SameName(e.Key, key); };
    if (std::any_of(current->Entries.begin(), current->Entries.end(), same)) continue;
    current->Entries.push_back({std::string(key), std::string(Trimmed(line.substr(equals + 1)))});
  }
}

std::string TIniFile::Text() const {
  std::string text;
  for (const TSection& section : fSections) {
    if (!text.empty()) text += '\n';
    text += '[' + section.Name + "]\n";
    for (const TEntry& entry : section.Entries) text += entry.Key + '=' + entry.Value + '\n';
  }
  return text;
}

bool TIniFile::Save(const std::string& path) const {
  const std::string text = Text();
  try {
    WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size()));
    return true;
  } catch (const EFileError&) {
    return false;
  }
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view section) const {
  for (const TSection& s : fSections) {
    if (SameName(s.Name, section)) return &s;
  }
  return nullptr;
}

// The reference is meant for immediate use: adding another section can move the list's elements.
TIniFile::TSection& TIniFile::SectionForWriting(std::string_view section) {
  for (TSection& s : fSections) {
    if (SameName(s.Name, section)) return s;
  }
  fSections.push_back({std::string(section), {}});
  return fSections.back();
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

// Tells an absent key from an empty value: for `key=` ReadString returns an empty string, while
// ReadInteger takes the fallback.
std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  for (const TEntry& entry : s->Entries) {
    if (SameName(entry.Key, key)) return entry.Value;
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  std::optional<std::string> value = Read(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> value = Read(section, key);
  if (!value || value->empty()) return fallback;
  const char* begin = value->c_str();
  char* end = nullptr;
  errno = 0;
  // `0x1F` is parsed as hexadecimal 31. Without the prefix the base is 10, so `010` is 10 and not
  // octal.
  const bool hex = value->size() > 2 && (*value)[0] == '0' && FoldAscii((*value)[1]) == 'x';
  const char* start = hex ? begin + 2 : begin;
  const long long number = std::strtoll(start, &end, hex ? 16 : 10);
  // errno was cleared above because strtoll sets it only on failure. Trailing characters, as in
  // `12abc`, also give the fallback.
  if (errno != 0 || end == start || *end != '\0') return fallback;
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    return fallback;
  }
  return static_cast<int>(number);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  // A line break would split the entry when the text is parsed again. The check comes first so
  // that a refused value creates no section.
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  TSection& s = SectionForWriting(section);
  for (TEntry& entry : s.Entries) {
    if (SameName(entry.Key, key)) {
      entry.Value = std::string(value);
      return true;
    }
  }
  s.Entries.push_back({std::string(key), std::string(value)});
  return true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  // Digits and a sign hold no line break, so the write cannot be refused.
  WriteString(section, key, std::to_string(value));
}

void TIniFile::EraseSection(std::string_view section) {
  std::erase_if(fSections, [&](const TSection& s) { return SameName(s.Name, section); });
}

}  // namespace apps
