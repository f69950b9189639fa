/*
 * Checks the packing of PNG files into an icon: the order and proposed name derived from a
 * selection, the bytes of a written icon, and the outcome for input that is unreadable or empty.
 * The fixture clears a directory named after the running test before each one, so a file from an
 * earlier run cannot affect an existence check.
 */
#include "fostrik/PngToIcon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <engine/raster/Png.h>

#include "apps/FileIO.h"

#include <PngSamples.h>

namespace fostrik {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain RGB PNG file of `width` x `height`.
void WritePng(const fs::path& path, int width, int height) {
  test_support::TPngSample s = test_support::PngSample(width, height, 2, 8);
  s.Samples.assign(s.Samples.size(), 77);
  apps::WriteFileAtomically(path.string(), test_support::MakePng(s));
}

class PngToIconTest : public testing::Test {
protected:
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) / "fostrik" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  fs::path fDir;
};

TEST_F(PngToIconTest, SelectionInFileListOrder) {
  // Letter case is ignored: plain byte order would put B2.png first, because 'B' comes before 'a'.
  EXPECT_EQ(SelectedPngPaths("/src", {"b.png", "a.png", "B2.png"}),
            (std::vector<std::string>{"/src/a.png", "/src/b.png", "/src/B2.png"}));
  EXPECT_EQ(ProposedIconName({"b.png", "a.png"}), "a");
  EXPECT_EQ(ProposedIconName({}), "");
}

TEST_F(PngToIconTest, PacksTheFilesUnscaledInOrder) {
  WritePng(fDir / "b.png", 300, 300);
  WritePng(fDir / "a.png", 16, 16);
  const std::string icon = (fDir / "a.ico").string();
  const TCreateResult result = CreateIcon(icon, SelectedPngPaths(fDir.string(), {"b.png", "a.png"}));
  EXPECT_TRUE(result.Written);
  EXPECT_EQ(result.StatusText, "Icon \"" + icon + "\" was created");
  const TBytes ico = ReadFile(icon);
  // An icon file starts with a 6-byte header and one 16-byte entry per image: 6 + 2 * 16 = 38.
  ASSERT_GE(ico.size(), 38u);
  EXPECT_EQ(ico[4], 2);
  // Width and height open each entry, at 6 and at 6 + 16 = 22. One byte holds 300 as 300 - 256 =
  // 44; an image scaled down to 256 would show 0.
  EXPECT_EQ((TBytes{ico[6], ico[7], ico[22], ico[23]}), (TBytes{16, 16, 44, 44}));
}

TEST_F(PngToIconTest, AFileThatIsNoPngRaisesAndWritesNothing) {
  std::ofstream(fDir / "fake.png") << "no picture here";
  EXPECT_THROW(CreateIcon((fDir / "x.ico").string(), {(fDir / "fake.png").string()}), engine::raster::EPngError);
  EXPECT_FALSE(fs::exists(fDir / "x.ico"));
  // Nothing selected: nothing written, the error status.
  const TCreateResult none = CreateIcon((fDir / "y.ico").string(), {});
  EXPECT_FALSE(none.Written);
  EXPECT_EQ(none.StatusText, "Error writing to \"" + (fDir / "y.ico").string() + "\"");
  EXPECT_FALSE(fs::exists(fDir / "y.ico"));
}

}  // namespace
}  // namespace fostrik
