#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/History.h"
#include "apps/IconDestinations.h"

// The settings file of each main window: read once when the window is created,
// written once when it is destroyed (the file is read again first, so sections
// of others survive).
namespace apps {

class TIniFile;

inline constexpr std::string_view kConfigSection = "Config";
inline constexpr std::string_view kSourceSection = "ImageDirs";
inline constexpr std::size_t kSourceHistorySize = 20;
inline constexpr std::size_t kDestHistorySize = 15;

// What differs between the SVG-to-PNG and SVG-to-icon windows.
struct TConverterSettingsLayout {
  std::string_view DestSection;  // section of the destination history
  std::string_view DefaultDest;  // LastDest when the file has none
  std::string_view OptionKey;    // Config key of the scale or the size mask
  int OptionDefault;
};
inline constexpr TConverterSettingsLayout kTarvexSettingsLayout{"PngDirs", "png", "Scale", 100};
inline constexpr TConverterSettingsLayout kQuendleSettingsLayout{"IcoDirs", "ico", "Sizes", 15};

struct TConverterSettings {
  std::optional<int> Top;   // none: the window keeps its designed position
  std::optional<int> Left;
  std::string LastDir;      // the source box's text
  std::string LastDest;     // the destination box's text
  int Option = 0;           // Scale in per cent, or the Sizes bit mask
  THistory Sources{kSourceHistorySize};
  THistory Dests{kDestHistorySize};
};

// Missing keys give the defaults; a missing history section leaves that history empty.
TConverterSettings LoadConverterSettings(const TIniFile& ini, const TConverterSettingsLayout& layout,
                                         std::string_view defPath);
void SaveConverterSettings(TIniFile& ini, const TConverterSettingsLayout& layout,
                           const TConverterSettings& settings);

inline constexpr std::string_view kIconDestSection = "Destination";

struct TIconSettings {
  std::optional<int> Top;
  std::optional<int> Left;
  std::string LastDir;
  TIconDestinations Destinations;
};

TIconSettings LoadIconSettings(const TIniFile& ini, std::string_view defPath);
void SaveIconSettings(TIniFile& ini, const TIconSettings& settings);

// Reads the file at `path` again, lets `save` put its keys in, and writes the file;
// errors are not reported (the settings of this run are then lost).
void UpdateSettingsFile(const std::string& path, const std::function<void(TIniFile&)>& save);

}  // namespace apps
