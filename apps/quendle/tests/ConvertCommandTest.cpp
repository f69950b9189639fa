/*
 * Runs TConvertCommand inside the test process over a directory built afresh for each test, then
 * compares log lines, counts and the bytes of the icons. Run leaves its counts in fCreated and
 * fFailed, where the next Run replaces them. Icons are read by offset: a 6-byte header, 16 bytes
 * for each directory entry, and for the images looked into a 40-byte header followed by the
 * pixels.
 */
#include "quendle/SvgToIcon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <engine/raster/Png.h>
#include <engine/svg/EngineStartup.h>

namespace quendle {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

// Reads four bytes, lowest first. at() throws beyond the end, so a short file fails the test
// instead of being read out of bounds.
std::uint32_t U32(const TBytes& d, std::size_t at) {
  return d.at(at) | (std::uint32_t(d.at(at + 1)) << 8) | (std::uint32_t(d.at(at + 2)) << 16) |
         (std::uint32_t(d.at(at + 3)) << 24);
}

// A file that cannot be opened gives an empty vector, which is why tests check the size before
// they index.
TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

constexpr const char* kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#ff0000"/></svg>)";
constexpr const char* kWide =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="100" height="50" fill="#0000ff"/></svg>)";

class QuendleConvertTest : public testing::Test {
protected:
  void SetUp() override {
    engine::svg::InitEngine();
    fDir = fs::path(TEST_BINARY_DIR) / "quendle" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    WriteText(fDir / "good.svg", kSquare);
    WriteText(fDir / "wide.svg", kWide);
    WriteText(fDir / "bad.svg", "this is no document");
  }
  std::vector<std::string> Run(unsigned mask, const std::vector<std::string>& names, std::string dest = "ico") {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.DestText = std::move(dest);
    options.SizeMask = mask;
    TConvertCommand command(options);
    std::vector<std::string> streamed;
    command.Run(names, [&](const std::string& line) { streamed.push_back(line); });
    // The lines handed to the sink must be the same, in the same order, as those the command
    // keeps.
    EXPECT_EQ(streamed, command.Lines());
    fCreated = command.CreatedCount();
    fFailed = command.FailedCount();
    return command.Lines();
  }
  fs::path fDir;
  int fCreated = 0;
  int fFailed = 0;
};

TEST_F(QuendleConvertTest, LogLinesForEachOutcome) {
  // 256 is put into the mask first, yet the sizes come out ascending, because a mask holds no
  // order.
  const std::vector<std::string> lines =
      Run(SizeBit(256) | SizeBit(32) | SizeBit(48), {"good.svg", "bad.svg", "gone.svg"});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Creating icon from : good.svg (32,48,256) => Done",
                       "Creating icon from : bad.svg *** Error loading file!",
                       "Creating icon from : gone.svg *** File not found!",
                   }));
  EXPECT_EQ(fCreated, 1);
  EXPECT_EQ(fFailed, 2);
  EXPECT_FALSE(fs::exists(fDir / "ico" / "bad.ico"));
  EXPECT_FALSE(fs::exists(fDir / "ico" / "gone.ico"));
  // Three entries, smallest first; 256 is written as 0.
  const TBytes ico = ReadFile(fDir / "ico" / "good.ico");
  // The header and three entries take 6 + 3 * 16 = 54 bytes.
  ASSERT_GE(ico.size(), 54u);
  EXPECT_EQ(ico[4], 3);
  // The first byte of an entry is its width, and the entries start at 6, 22 and 38.
  EXPECT_EQ((TBytes{ico[6], ico[22], ico[38]}), (TBytes{32, 48, 0}));
  // Every pixel of the 32 x 32 entry is the document's opaque red.
  const std::size_t at = U32(ico, 6 + 12);
  // 40 skips the image's own header. A pixel is stored as blue, green, red, alpha, so opaque red
  // is 00 00 FF FF, read as 0xFFFF0000.
  for (std::size_t p = 0; p < 32 * 32; ++p) ASSERT_EQ(U32(ico, at + 40 + 4 * p), 0xFFFF0000u) << p;
}

// Names giving one icon name fail after the first, which stays; names are
// shown with their control characters escaped.
TEST_F(QuendleConvertTest, SecondFileForOneIconFailsAndNamesAreEscaped) {
  // Needs a file system that tells letter case apart; otherwise this would overwrite good.svg.
  WriteText(fDir / "good.SVG", kWide);
  WriteText(fDir / "new\nline.svg", kSquare);
  const std::vector<std::string> lines = Run(SizeBit(32), {"good.svg", "good.SVG", "new\nline.svg"});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Creating icon from : good.svg (32) => Done",
                       "Creating icon from : good.SVG *** Error",
                       "  *** good.SVG would overwrite ico/good.ico, written from good.svg in this run",
                       "Creating icon from : new\\nline.svg (32) => Done",
                   }));
  EXPECT_EQ(fCreated, 2);
  EXPECT_EQ(fFailed, 1);
  // The first (square, red) icon is the one kept.
  const TBytes ico = ReadFile(fDir / "ico" / "good.ico");
  // One header and one entry: 6 + 16 = 22 bytes.
  ASSERT_GE(ico.size(), 22u);
  // The first stored pixel is in the bottom row. The wide document would leave it transparent, so
  // red proves which file was drawn.
  EXPECT_EQ(U32(ico, U32(ico, 18) + 40), 0xFFFF0000u);
}

// An empty mask counts as a failure of the file, and the icon from before must keep its bytes.
TEST_F(QuendleConvertTest, NoSizeTickedWritesNothingAndKeepsAnOldIcon) {
  fs::create_directories(fDir / "ico");
  WriteText(fDir / "ico" / "good.ico", "old");
  EXPECT_EQ(Run(0, {"good.svg"}), (std::vector<std::string>{"Creating icon from : good.svg)", "  *** Error"}));
  EXPECT_EQ(fFailed, 1);
  EXPECT_EQ(ReadFile(fDir / "ico" / "good.ico"), (TBytes{'o', 'l', 'd'}));
}

TEST_F(QuendleConvertTest, WideDocumentIsCentredInTheSquare) {
  ASSERT_EQ(Run(SizeBit(32), {"wide.svg"}), (std::vector<std::string>{"Creating icon from : wide.svg (32) => Done"}));
  const TBytes ico = ReadFile(fDir / "ico" / "wide.ico");
  // Bytes 12 to 15 of an entry hold the offset of its image; the first entry starts at 6.
  const std::size_t pixels = U32(ico, 6 + 12) + 40;
  for (int y = 0; y < 32; ++y) {
    // Rows are stored bottom-up.
    const std::uint32_t pixel = U32(ico, pixels + 4 * std::size_t(31 - y) * 32 + 4 * 5);
    // 100 x 50 fits into 32 x 32 as 32 x 16, which leaves (32 - 16) / 2 = 8 empty rows above and
    // below: rows 8 to 23 are blue.
    EXPECT_EQ(pixel, y >= 8 && y < 24 ? 0xFF0000FFu : 0u) << "row " << y;
  }
}

TEST_F(QuendleConvertTest, AWriteErrorFailsThatFileOnlyAndARerunOverwrites) {
  // A directory where good.ico belongs cannot be replaced by the icon.
  fs::create_directories(fDir / "ico" / "good.ico");
  const std::vector<std::string> lines = Run(SizeBit(32) | SizeBit(64), {"good.svg", "wide.svg"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Creating icon from : good.svg (32,64) *** Error");
  // The wording of the error may differ between systems, so only the prefix and the file name are
  // checked.
  EXPECT_EQ(lines[1].rfind("  *** ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("good.ico"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "Creating icon from : wide.svg (32,64) => Done");
  EXPECT_EQ(fCreated, 1);

  const TBytes first = ReadFile(fDir / "ico" / "wide.ico");
  // The same name now holds the red square: the same two sizes give as many bytes as before, but
  // other pixels.
  WriteText(fDir / "wide.svg", kSquare);
  Run(SizeBit(32) | SizeBit(64), {"wide.svg"});
  const TBytes second = ReadFile(fDir / "ico" / "wide.ico");
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(second, first);
  // Only the icons are left: no temporary file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fDir / "ico")) names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order. The good.ico in the list is the directory made above.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"good.ico", "wide.ico"}));
}

TEST_F(QuendleConvertTest, AbsoluteDestinationAndSizeMasks) {
  const fs::path elsewhere = fDir / "elsewhere";
  // An absolute destination must not be appended to the source directory, or no icon would be
  // found at this path.
  Run(kDefaultSizeMask, {"good.svg"}, elsewhere.string());
  const TBytes ico = ReadFile(elsewhere / "good.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(ico[4], 4);
  EXPECT_EQ(SizesOfMask(kDefaultSizeMask), (std::vector<int>{32, 48, 64, 128}));
  EXPECT_EQ(SizesOfMask(kAllSizesMask), (std::vector<int>{32, 48, 64, 128, 256}));
  // A size that is not offered has no bit, so adding it to a mask changes nothing.
  EXPECT_EQ(SizeBit(100), 0u);
}

}  // namespace
}  // namespace quendle
