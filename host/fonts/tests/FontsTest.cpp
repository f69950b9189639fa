/*
 * Checks the font lookup and file reading against the real fonts of the machine. Tests that expect
 * a particular installed family first check that its font file exists, so a missing package shows
 * up as a clear message. The last test checks, in a process of its own, that fontconfig is loaded
 * by the first lookup and not before.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <host/Fonts.h>

namespace {

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Empty when the file exists, so comparing with "" passes; otherwise the comparison prints which
// package to install.
std::string Need(const char* file, const char* package) {
  if (std::filesystem::exists(file)) return {};
  return std::string(file) + " is missing: install the Debian package " + package;
}

TEST(HostFonts, ArialResolvesToItsMetricCompatibleFamily) {
  ASSERT_EQ(Need(kLiberation, "fonts-liberation2"), "");
  const auto faces = host::EnumerateFamily("Arial");
  // Regular, bold, italic and bold italic. This holds only while no usable face named Arial itself
  // is installed, since an exact match wins over a substitute.
  ASSERT_EQ(faces.size(), 4u);
  // Upright faces of normal weight first.
  EXPECT_EQ(faces[0].fullName, "Liberation Sans");
  EXPECT_EQ(faces[0].weight, 400);
  EXPECT_FALSE(faces[0].italic);
  int bold = 0, italic = 0;
  for (const auto& f : faces) {
    EXPECT_EQ(f.family, "Liberation Sans");
    bold += f.weight == 700;
    italic += f.italic;
  }
  // The bold italic face counts in both sums, hence 2 and 2 from four faces.
  EXPECT_EQ(bold, 2);
  EXPECT_EQ(italic, 2);
  const auto serif = host::EnumerateFamily("Times New Roman");
  ASSERT_FALSE(serif.empty());
  EXPECT_EQ(serif[0].family, "Liberation Serif");
}

TEST(HostFonts, ListsAnInstalledFamilyAndTheGenericOnes) {
  ASSERT_EQ(Need(kDejaVu, "fonts-dejavu-core"), "");
  const auto faces = host::EnumerateFamily("DejaVu Sans");
  // An exact count: a further usable face installed under this family name would fail the test.
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].style, "Book");
  EXPECT_EQ(faces[1].weight, 700);
  for (const char* generic : {"serif", "sans-serif", "monospace"}) {
    const auto g = host::EnumerateFamily(generic);
    EXPECT_FALSE(g.empty()) << generic;
  }
  EXPECT_TRUE(host::EnumerateFamily("").empty());
}

TEST(HostFonts, ReadsAWholeFontFile) {
  ASSERT_EQ(Need(kLiberation, "fonts-liberation2"), "");
  const auto faces = host::EnumerateFamily("Liberation Sans");
  ASSERT_FALSE(faces.empty());
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(host::ReadFontFile(faces[0], data));
  EXPECT_EQ(data.size(), std::filesystem::file_size(faces[0].file));
  // The TrueType version 0x00010000 starts with the bytes 0 and 1.
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 1);
  host::THostFontFace missing;
  missing.file = "/nonexistent/font.ttf";
  // The buffer still holds the font read above, so this also shows that a failed read empties it.
  EXPECT_FALSE(host::ReadFontFile(missing, data));
  EXPECT_TRUE(data.empty());
}

// A process that asks for no font never maps fontconfig (nor what it
// loads); the first request opens it. Run in a fresh process of its own.
TEST(HostFontsDeathTest, FontconfigIsLoadedOnTheFirstRequestOnly) {
  // This style runs the binary again for the death test. A plain fork would inherit the library
  // already mapped by earlier tests, and the check before the lookup would fail.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto loaded = [] { return dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
        const bool before = loaded();
        const bool found = !host::EnumerateFamily("DejaVu Sans").empty();
        std::exit(!before && found && loaded() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
