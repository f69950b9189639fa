/*
 * Moves window positions, last-used paths, options and histories between settings structs and an
 * INI file. Each load function has a save counterpart that uses the same sections and keys, so a
 * key changed in one must change in the other. The converter variant takes its option key,
 * destination section and defaults from a layout, which must be the same for loading and saving.
 */
#include "apps/WindowSettings.h"

#include <climits>

#include "apps/IniFile.h"

namespace apps {
namespace {

std::optional<int> ReadPosition(const TIniFile& ini, std::string_view key) {
  // INT_MIN never is a stored position; it marks a missing or unreadable key.
  const int value = ini.ReadInteger(kConfigSection, key, INT_MIN);
  if (value == INT_MIN) return std::nullopt;
  return value;
}

void WritePosition(TIniFile& ini, std::string_view key, const std::optional<int>& value) {
  // An unset position writes nothing, so a value already in the ini stays as it was.
  if (value) ini.WriteInteger(kConfigSection, key, *value);
}

}  // namespace

TConverterSettings LoadConverterSettings(const TIniFile& ini, const TConverterSettingsLayout& layout,
                                         std::string_view defPath) {
  TConverterSettings settings;
  settings.Top = ReadPosition(ini, "Top");
  settings.Left = ReadPosition(ini, "Left");
  settings.LastDir = ini.ReadString(kConfigSection, "LastDir", defPath);
  settings.LastDest = ini.ReadString(kConfigSection, "LastDest", layout.DefaultDest);
  settings.Option = ini.ReadInteger(kConfigSection, layout.OptionKey, layout.OptionDefault);
  LoadHistory(ini, kSourceSection, settings.Sources);
  LoadHistory(ini, layout.DestSection, settings.Dests);
  return settings;
}

void SaveConverterSettings(TIniFile& ini, const TConverterSettingsLayout& layout,
                           const TConverterSettings& settings) {
  WritePosition(ini, "Top", settings.Top);
  WritePosition(ini, "Left", settings.Left);
  ini.WriteString(kConfigSection, "LastDir", settings.LastDir);
  ini.WriteString(kConfigSection, "LastDest", settings.LastDest);
  ini.WriteInteger(kConfigSection, layout.OptionKey, settings.Option);
  SaveHistory(ini, kSourceSection, settings.Sources);
  SaveHistory(ini, layout.DestSection, settings.Dests);
}

TIconSettings LoadIconSettings(const TIniFile& ini, std::string_view defPath) {
  TIconSettings settings;
  settings.Top = ReadPosition(ini, "Top");
  settings.Left = ReadPosition(ini, "Left");
  settings.LastDir = ini.ReadString(kConfigSection, "LastDir", defPath);
  // Sources loads and saves itself, unlike Dests, which goes through the history helpers as in the
  // converter settings.
  settings.Destinations.Sources.Load(ini, kSourceSection);
  LoadHistory(ini, kIconDestSection, settings.Destinations.Dests);
  return settings;
}

void SaveIconSettings(TIniFile& ini, const TIconSettings& settings) {
  ini.WriteString(kConfigSection, "LastDir", settings.LastDir);
  WritePosition(ini, "Top", settings.Top);
  WritePosition(ini, "Left", settings.Left);
  settings.Destinations.Sources.Save(ini, kSourceSection);
  SaveHistory(ini, kIconDestSection, settings.Destinations.Dests);
}

void UpdateSettingsFile(const std::string& path, const std::function<void(TIniFile&)>& save) {
  TIniFile ini;
  // Loading first keeps the sections and keys that the callback does not touch. The callback works
  // on the copy in memory, and if it throws, the file is not written.
  ini.Load(path);
  save(ini);
  (void)ini.Save(path);
}

}  // namespace apps
