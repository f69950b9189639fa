#pragma once

#include <string>
#include <vector>

#include "apps/Translate.h"

// The working core of the PNG-to-icon converter, shared by its window and its
// headless twin: the chosen PNG files packed, as they are, into one icon file.
namespace fostrik {

// The untranslated status texts; "%s" is the icon file's full name.
inline constexpr const char* kTextIconCreated = apps::TextKey("Icon \"%s\" was created");
inline constexpr const char* kTextErrorWriting = apps::TextKey("Error writing to \"%s\"");
inline constexpr const char* kTextNoneSelected = apps::TextKey("No PNG imaged selected");

// The PNG paths of the selected names: the source directory joined with each
// name, in the order of the file list (sorted by name).
std::vector<std::string> SelectedPngPaths(const std::string& sourceDir, std::vector<std::string> selectedNames);

// The name the save dialog proposes: the first selected name (in file-list
// order) without its extension; empty when none is selected.
std::string ProposedIconName(std::vector<std::string> selectedNames);

struct TCreateResult {
  bool Written = false;
  std::string StatusText;  // translated, for the status bar
};

// Writes `iconFile` from `pngPaths` in order. A short write gives the
// "Error writing to" status; a PNG that cannot be read or decoded, or an icon
// file that cannot be created, raises (the caller shows the message, and the
// status stays empty). Nothing is written for an empty list.
TCreateResult CreateIcon(const std::string& iconFile, const std::vector<std::string>& pngPaths);

}  // namespace fostrik
