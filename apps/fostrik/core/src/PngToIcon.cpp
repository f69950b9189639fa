/*
 * Orders the chosen names, proposes an icon name from them and packs the files into the icon. Both
 * name functions compare with NameLess, so the proposed name belongs to the first packed image.
 */
#include "fostrik/PngToIcon.h"

#include <algorithm>

#include "apps/FileList.h"
#include "apps/IconFile.h"
#include "apps/Paths.h"
#include "apps/Texts.h"
#include "apps/Translate.h"

namespace fostrik {
using namespace apps;  // the shared program helpers

std::vector<std::string> SelectedPngPaths(const std::string& sourceDir, std::vector<std::string> selectedNames) {
  // Sorts the function's own copy; the caller's order is untouched.
  std::sort(selectedNames.begin(), selectedNames.end(), NameLess);
  std::vector<std::string> paths;
  for (const std::string& name : selectedNames) paths.push_back(JoinPath(sourceDir, name));
  return paths;
}

std::string ProposedIconName(std::vector<std::string> selectedNames) {
  if (selectedNames.empty()) return {};
  return RemoveExtension(*std::min_element(selectedNames.begin(), selectedNames.end(), NameLess));
}

TCreateResult CreateIcon(const std::string& iconFile, const std::vector<std::string>& pngPaths) {
  TCreateResult result;
  // An exception from here passes straight through, so no status text is made for it.
  result.Written = WriteIconFileFromFiles(iconFile, pngPaths);
  result.StatusText = SafeFormat(Translate(result.Written ? kTextIconCreated : kTextErrorWriting), {iconFile});
  return result;
}

}  // namespace fostrik
