#pragma once

#include <string>
#include <string_view>

// Where the directory chooser opens and what the windows keep of a chosen
// directory.
namespace apps {

// A directory as the windows keep it: without trailing delimiters (the root stays "/").
std::string WithoutTrailingDelimiter(std::string_view dir);

// Where the chooser for the source directory opens: the nearest existing
// directory of the source text, `defPath` when there is none.
std::string SourceChooserStart(std::string_view sourceText, std::string_view defPath);

// Where the chooser for the destination opens: the destination text, joined to
// the source text when it is relative, then its nearest existing directory
// (`defPath` when there is none).
std::string DestinationChooserStart(std::string_view destText, std::string_view sourceText,
                                    std::string_view defPath);

// The destination text for a directory chosen in the chooser: relative to the
// source directory when it lies inside it ("png" for /art/png with source /art),
// empty when it is the source directory itself, otherwise the directory unchanged.
std::string DestinationText(std::string_view sourceText, std::string_view chosen);

}  // namespace apps
