/*
 * Converts SVG fixtures to PNG and checks the outcome in two ways: by the log lines and by
 * decoding the written pictures with libpng. Each test works in its own folder, filled from the
 * fixtures beforehand and deleted afterwards. Three tests drive TConvertCommand in this process,
 * which is why the engine is initialised once for the suite; the last one starts the built program
 * through the shell and looks at its exit status and stdout.
 */
#include <gtest/gtest.h>

#include "RunProgram.h"
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <engine/svg/EngineStartup.h>

#include "tarvex/SvgToPng.h"

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

namespace fs = std::filesystem;

// The fixture documents, copied into a fresh folder per test so that the
// destination "png" is created beside them.
class EndToEndTest : public testing::Test {
protected:
  static void SetUpTestSuite() { engine::svg::InitEngine(); }
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) /
           ("e2e-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left: copy_file throws when its target already
    // exists.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    for (const auto& entry : fs::directory_iterator(fs::path(TEST_DATA_DIR) / "apps")) {
      fs::copy_file(entry.path(), fDir / entry.path().filename());
    }
  }
  void TearDown() override { fs::remove_all(fDir); }
  TConvertOptions Options(int scale = 100) {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    options.Scale = scale;
    return options;
  }

  fs::path fDir;
};

// The size stays at -1 x -1 until a picture is fully decoded, so a missing or unreadable file
// fails the size checks.
struct TDecoded {
  int Width = -1;
  int Height = -1;
  std::vector<std::uint8_t> Rgba;
};

// Uses libpng's simplified API in its required order: begin reads the header, the format is
// chosen, then finish converts the pixels. The format must be set before PNG_IMAGE_SIZE, which
// computes the buffer from it. Row stride 0 means tightly packed rows, so pixel (x, y) starts at
// byte (y * width + x) * 4.
TDecoded Decode(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TDecoded decoded;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
  image.format = PNG_FORMAT_RGBA;
  decoded.Rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.Rgba.data(), 0, nullptr)) return decoded;
  decoded.Width = static_cast<int>(image.width);
  decoded.Height = static_cast<int>(image.height);
  return decoded;
}

TEST_F(EndToEndTest, GoodAndBadFileGiveTheFiveLineLog) {
  TConvertCommand command(Options());
  command.Run({"logo.svg", "bad.svg"});
  const std::vector<std::string> expected = {
      "Converting: logo.svg -> png/logo.png -> Done",
      "Converting: bad.svg -> png/bad.png -> *** Error ***",
      "  *** Error parsing SVG with Raster32 Library",
      " => 1 png images were created",
      " => Done",
  };
  EXPECT_EQ(command.Lines(), expected);
  const TDecoded png = Decode(fDir / "png" / "logo.png");
  ASSERT_EQ(png.Width, 48);  // its width and height, not its 24-unit viewBox
  ASSERT_EQ(png.Height, 48);
  // The size assertions above also guard this read: after a failed decode Rgba could be empty, and
  // begin() + 4 would be out of range.
  EXPECT_EQ(std::vector<std::uint8_t>(png.Rgba.begin(), png.Rgba.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(EndToEndTest, ScaleAndSizeSetThePixelSize) {
  TConvertCommand scaled(Options(150));
  scaled.Run({"logo.svg", "default-size.svg"});
  EXPECT_TRUE(scaled.AllSucceeded());
  // 48 * 150 / 100 = 72. The 450 x 225 below is likewise 300 x 150 enlarged by half.
  EXPECT_EQ(Decode(fDir / "png" / "logo.png").Width, 72);
  const TDecoded wide = Decode(fDir / "png" / "default-size.png");
  EXPECT_EQ(wide.Width, 450);
  EXPECT_EQ(wide.Height, 225);

  TConvertOptions options = Options();
  options.Size = TPixelSize{64, 32};
  TConvertCommand sized(options);
  // Writes over the 72-pixel logo.png of the first command, so the new width also shows that an
  // existing file is replaced.
  sized.Run({"logo.svg"});
  const TDecoded png = Decode(fDir / "png" / "logo.png");
  ASSERT_EQ(png.Width, 64);
  ASSERT_EQ(png.Height, 32);
  // Keep-aspect: a 32 x 32 square centred, transparent columns on either side.
  auto alphaAt = [&](int x, int y) { return png.Rgba[(y * 64 + x) * 4 + 3]; };
  // (64 - 32) / 2 = 16, so the square covers columns 16 to 47; the four probes sit on either side
  // of its two edges.
  EXPECT_EQ(alphaAt(15, 16), 0);
  EXPECT_EQ(alphaAt(16, 16), 255);
  EXPECT_EQ(alphaAt(47, 16), 255);
  EXPECT_EQ(alphaAt(48, 16), 0);
}

TEST_F(EndToEndTest, HostileInputsFailOneByOneAndTheRunGoesOn) {
  std::ofstream(fDir / "empty.svg").flush();
  fs::create_directories(fDir / "folder.svg");
  std::ofstream(fDir / "huge.svg") << R"(<svg viewBox="0 0 30000 10"/>)";
  std::ofstream(fDir / "deep.svg") << "<svg>" + std::string(100000, '<') + "g>";
  TConvertCommand command(Options());
  command.Run({"empty.svg", "folder.svg", "binary.svg", "huge.svg", "truncated.svg", "deep.svg",
               "logo.svg"});
  const std::vector<std::string>& lines = command.Lines();
  // Seven files give at least one line each, and two closing lines follow: 9. The assertion also
  // keeps the size() - 3 index below in range, which is the last file's line, just before the
  // closing two.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[lines.size() - 3], "Converting: logo.svg -> png/logo.png -> Done");
  int errorLines = 0;
  for (const std::string& line : lines) {
    if (line.ends_with("-> *** Error ***")) ++errorLines;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  EXPECT_GE(errorLines, 4);  // empty, folder, binary and huge at least
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  *** Raster32 error: the image is too large."),
            lines.end());
  for (const auto& entry : fs::directory_iterator(fDir / "png")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "temporary file left";
  }
}

using apps::test::RunProgram;

TEST_F(EndToEndTest, ProgramPrintsTheLogAndReportsFailures) {
  const auto [okStatus, okOutput] = RunProgram("--scale 200 '" + fDir.string() + "' logo.svg");
  EXPECT_EQ(okStatus, 0);
  EXPECT_EQ(okOutput,
            "Converting: logo.svg -> png/logo.png -> Done\n => 1 png images were created\n => Done\n");
  EXPECT_EQ(Decode(fDir / "png" / "logo.png").Width, 96);

  const auto [allStatus, allOutput] = RunProgram("--dest out '" + fDir.string() + "'");
  EXPECT_EQ(allStatus, 1);
  // Sorted by name, letter case ignored: bad, binary, default-size, half-red, logo, truncated.
  EXPECT_EQ(allOutput.rfind("Converting: bad.svg -> out/bad.png -> *** Error ***\n", 0), 0u)
      << allOutput;
  EXPECT_NE(allOutput.find("Converting: logo.svg -> out/logo.png -> Done\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvex
