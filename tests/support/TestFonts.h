#pragma once

// Installed fonts that tests rely on. Tests run under the project's own
// fontconfig configuration (FONTCONFIG_FILE), which sees only the fonts the
// setup script installs; a missing one fails the test with the package name.

#include <filesystem>
#include <string>

namespace test_support {

struct TInstalledFont {
  const char* file;
  const char* package;
};

inline constexpr TInstalledFont kLiberationSans{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"};
inline constexpr TInstalledFont kLiberationSansBold{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "fonts-liberation2"};
inline constexpr TInstalledFont kLiberationSerif{
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "fonts-liberation2"};
inline constexpr TInstalledFont kLiberationMono{
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "fonts-liberation2"};
inline constexpr TInstalledFont kDejaVuSans{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"};

// Empty when the font is there; otherwise the failure text naming the
// package. Tests start with ASSERT_EQ(MissingFont(font), "").
inline std::string MissingFont(const TInstalledFont& font) {
  if (std::filesystem::exists(font.file)) return {};
  return std::string("font file ") + font.file + " is missing: install the Debian package " +
         font.package + " (scripts/setup.sh installs it)";
}

}  // namespace test_support
