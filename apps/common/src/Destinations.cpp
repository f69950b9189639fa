/*
 * Works out the folders in which the source and destination choosers open, and the text that
 * stands for a chosen destination.
 */
#include "apps/Destinations.h"

#include "apps/Paths.h"

namespace apps {

// The size test keeps a path made only of delimiters from becoming empty: one is left.
std::string WithoutTrailingDelimiter(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == kPathDelimiter) dir.remove_suffix(1);
  return std::string(dir);
}

std::string SourceChooserStart(std::string_view sourceText, std::string_view defPath) {
  return NearestExistingDirectory(sourceText, defPath);
}

std::string DestinationChooserStart(std::string_view destText, std::string_view sourceText,
                                    std::string_view defPath) {
  // A destination that is not absolute is taken as relative to the source folder.
  const std::string start =
      IsAbsolutePath(destText) ? std::string(destText) : JoinPath(sourceText, destText);
  return NearestExistingDirectory(start, defPath);
}

std::string DestinationText(std::string_view sourceText, std::string_view chosen) {
  return WithoutTrailingDelimiter(
      RelativeToBase(WithoutTrailingDelimiter(sourceText), WithoutTrailingDelimiter(chosen)));
}

}  // namespace apps
