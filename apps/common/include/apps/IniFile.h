#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace apps {

// A settings file in INI form held in memory: "[Section]" lines and "Key=Value"
// lines below them, UTF-8. Section and key names compare without regard to ASCII
// letter case; sections and keys keep the order in which they were first read or
// written, so a file read and written again keeps its other sections as they were.
// Lines that are neither (comments, blank lines) are dropped on writing.
class TIniFile {
public:
  // Replaces the content with that of the file at `path`; a missing or unreadable
  // file gives an empty content. Files above kMaxIniBytes are treated as unreadable.
  void Load(const std::string& path);
  // The content as file text: one "[Section]" line per section, its keys below it,
  // an empty line between sections.
  std::string Text() const;
  void SetText(std::string_view text);
  // Writes Text() to `path` (replacing it as a whole); false when that failed.
  [[nodiscard]] bool Save(const std::string& path) const;

  bool SectionExists(std::string_view section) const;
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The value as a decimal integer (optional sign, optional "0x" hex); `fallback`
  // when the key is missing or its value is no such number.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // A value holding a line break cannot be stored in one line; false and nothing
  // written then. Leading and trailing blanks of values are not kept by Load.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void EraseSection(std::string_view section);

private:
  struct TEntry {
    std::string Key;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
  };
  const TSection* FindSection(std::string_view section) const;
  TSection& SectionForWriting(std::string_view section);

  std::vector<TSection> fSections;
};

// Settings files above this size are no settings of ours; they are not read.
inline constexpr std::uint64_t kMaxIniBytes = 4u << 20;

}  // namespace apps
