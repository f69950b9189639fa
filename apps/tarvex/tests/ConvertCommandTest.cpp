/*
 * Tests the size arithmetic and the conversion run without the real SVG engine. A fake factory
 * hands out documents whose size is read from a short text file, so a test fixes the outcome of
 * each source by what it writes there. The run then goes through the real steps of sizing, PNG
 * encoding, writing and logging. Results are checked through the command's lines and counts, and
 * through the dimensions of the PNG files on disk.
 */
#include "tarvex/SvgToPng.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <new>
#include <string>
#include <vector>

#include "apps/PaintTarget.h"

namespace tarvex {
using namespace apps;  // the shared program helpers
namespace {

namespace fs = std::filesystem;

struct ScaleCase {
  const char* name;
  float size;
  int scale;
  int expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// Halves go to the even neighbour: 13 at 50 percent is 6.5 and gives 6, while 15 gives 7.5 and so
// 8. Other fractions go to the nearest, as 10.4 at 75 percent is 7.8 and gives 8. Negative sizes
// and NaN both fail the "greater than zero" test and give 0. Huge values are capped at 1000000000
// before the cast, because converting a double that does not fit an int is undefined.
constexpr ScaleCase kScaleCases[] = {
    {"Enlarged", 24, 150, 36},       {"HalfToEvenDown", 13, 50, 6},
    {"HalfToEvenUp", 15, 50, 8},     {"Unscaled", 300, 100, 300},
    {"RoundsToZero", 0.9f, 50, 0},   {"Negative", -24, 100, 0},
    {"Fraction", 10.4f, 75, 8},      {"Huge", 1e30f, 200, 1000000000},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN(), 100, 0},
};

class ScaledSideTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledSideTest, RoundsHalvesToEven) {
  EXPECT_EQ(ScaledSide(GetParam().size, GetParam().scale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledSideTest, testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A document stand-in: files whose text starts with "<svg" load with the size
// written after it ("<svg 24 24"); others fail like an unreadable document.
class TFakeSvg : public ISVG {
public:
  float GetWidth() const override { return fWidth; }
  float GetHeight() const override { return fHeight; }
  float GetOpacity() const override { return 1; }
  void SetOpacity(float) override {}
  bool GetGrayScale() const override { return false; }
  void SetGrayScale(bool) override {}
  TColor GetFixedColor() const override { return kColorDefault; }
  void SetFixedColor(TColor) override {}
  bool GetApplyFixedColorToRootOnly() const override { return false; }
  void SetApplyFixedColorToRootOnly(bool) override {}
  std::string GetSource() const override { return {}; }
  void SetSource(const std::string&) override {}
  bool IsEmpty() const override { return fWidth == 0; }
  void Clear() override {}
  void SaveToStream(std::ostream&) const override {}
  void SaveToFile(const std::string&) const override {}
  void LoadFromStream(std::istream&) override {}
  // One document object can load several files in turn, so each load has to replace the size left
  // by the one before.
  void LoadFromFile(const std::string& fileName) override {
    std::ifstream in(fileName);
    std::string tag;
    in >> tag >> fWidth >> fHeight;
    // Simulates memory running out inside the engine, which is not an SVG error and so takes
    // another path to its message.
    if (tag == "<oom") throw std::bad_alloc();
    if (tag != "<svg") {
      // A tag with no numbers after it can leave the old values in place, so they are cleared
      // before the failure is reported.
      fWidth = fHeight = 0;
      throw ESVGException(kErrParsingSvg);
    }
  }
  // Fills the whole target and ignores the rectangle. The tests look at the dimensions of the PNG
  // files, not at their colours.
  void PaintTo(PaintTarget& target, const TRectF&, bool) override {
    for (auto& pixel : target.Pixels()) pixel = 0xFF102030;
  }

private:
  float fWidth = 0;
  float fHeight = 0;
};

class TFakeFactory : public ISVGFactory {
public:
  // Each call makes a new document. Workers running at the same time would otherwise overwrite
  // each other's size.
  std::shared_ptr<ISVG> NewSvg() override { return std::make_shared<TFakeSvg>(); }
};

// Width and height of a PNG file read with libpng; (-1, -1) when it is no PNG.
std::pair<int, int> PngSize(const fs::path& path) {
  png_image image{};
  // libpng refuses the structure unless its version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {-1, -1};
  // Releases what libpng holds for reading; the width and height are plain fields of the structure
  // and stay valid.
  png_image_free(&image);
  return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

class ConvertCommandTest : public testing::Test {
protected:
  void SetUp() override {
    fDir = fs::path(TEST_BINARY_DIR) / ("command-" + std::string(
        testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  // The temporary stream closes at the end of the statement, so the content is on disk before a
  // run starts.
  void Write(const std::string& name, const std::string& text) { std::ofstream(fDir / name) << text; }
  TConvertOptions Options() {
    TConvertOptions options;
    options.SourceDir = fDir.string();
    // A borrowed pointer: the command uses the factory during Run, so the fixture must outlive it,
    // which holds for commands local to a test.
    options.Factory = &fFactory;
    return options;
  }

  fs::path fDir;
  TFakeFactory fFactory;
};

TEST_F(ConvertCommandTest, LogsGoodAndBadFileWithSummary) {
  Write("logo.svg", "<svg 24 24");
  Write("bad.svg", "<html>");
  TConvertCommand command(Options());
  std::vector<std::string> streamed;
  // The sink gets a line only once its outcome has been appended, so the streamed lines equal the
  // stored ones.
  command.Run({"logo.svg", "bad.svg"}, [&](const std::string& line) { streamed.push_back(line); });
  const std::vector<std::string> expected = {
      "Converting: logo.svg -> png/logo.png -> Done",
      "Converting: bad.svg -> png/bad.png -> *** Error ***",
      "  *** Error parsing SVG with Raster32 Library",
      " => 1 png images were created",
      " => Done",
  };
  EXPECT_EQ(command.Lines(), expected);
  EXPECT_EQ(streamed, expected);
  EXPECT_FALSE(command.AllSucceeded());
  EXPECT_EQ(PngSize(fDir / "png" / "logo.png"), std::make_pair(24, 24));
  // A source that fails to load leaves no file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(fDir / "png" / "bad.png"));
}

TEST_F(ConvertCommandTest, ScalesOrPaintsIntoAGivenSize) {
  Write("a.b.svg", "<svg 13 15");
  Write("icon", "<svg 24 24");
  TConvertOptions options = Options();
  options.Scale = 50;
  TConvertCommand half(options);
  half.Run({"a.b.svg"});
  // Only the last extension is replaced, so "a.b.svg" becomes "a.b.png". At 50 percent the sides
  // 13 and 15 are 6.5 and 7.5, which round to 6 and 8.
  EXPECT_EQ(PngSize(fDir / "png" / "a.b.png"), std::make_pair(6, 8));

  // The scale of 50 is still set, but a given size takes precedence: the 24 x 24 document is
  // painted at 40 x 30. The first command holds its own copy of the options and is not affected.
  options.Size = TPixelSize{40, 30};
  options.DestText = (fDir / "sized").string();
  TConvertCommand sized(options);
  sized.Run({"icon"});
  // An absolute destination replaces the source folder as the base, and a name without an
  // extension gains ".png".
  EXPECT_EQ(sized.Lines().front(), "Converting: icon -> " + options.DestText + "/icon.png -> Done");
  EXPECT_EQ(PngSize(fDir / "sized" / "icon.png"), std::make_pair(40, 30));
  EXPECT_TRUE(sized.AllSucceeded());
}

TEST_F(ConvertCommandTest, ZeroSizedDocumentGivesOneTransparentPixel) {
  Write("tiny.svg", "<svg 0.9 24");
  TConvertOptions options = Options();
  options.Scale = 50;
  TConvertCommand command(options);
  command.Run({"tiny.svg"});
  EXPECT_EQ(command.CreatedCount(), 1);
  // The width 0.9 at 50 percent is 0.45 and rounds to 0, while the height becomes 12. One zero
  // side is enough to give a 1 x 1 picture rather than 1 x 12.
  EXPECT_EQ(PngSize(fDir / "png" / "tiny.png"), std::make_pair(1, 1));
}

TEST_F(ConvertCommandTest, NoSelectionGivesTwoLinesAndStillCreatesTheDestination) {
  TConvertCommand command(Options());
  command.Run({});
  const std::vector<std::string> expected = {"  *** No images selected", " => Done"};
  EXPECT_EQ(command.Lines(), expected);
  EXPECT_TRUE(fs::is_directory(fDir / "png"));
}

TEST_F(ConvertCommandTest, MissingFileHasNoMessageLineAndFailuresCountAsNoneCreated) {
  TConvertCommand command(Options());
  command.Run({"gone.svg"});
  // A missing file has no error text, so no message line follows it. It counts as failed, and the
  // closing text depends only on the number created, which is 0.
  const std::vector<std::string> expected = {
      "Converting: gone.svg -> png/gone.png -> *** Error ***",
      "  *** No images selected",
      " => Done",
  };
  EXPECT_EQ(command.Lines(), expected);
}

TEST_F(ConvertCommandTest, UnwritableDestinationFailsEveryFileWithTheWriteError) {
  Write("a.svg", "<svg 8 8");
  Write("b.svg", "<svg 8 8");
  Write("blocker", "a file where the destination directory should be");
  TConvertOptions options = Options();
  // A relative destination is resolved against the source folder, where "blocker" is a file, so
  // the folder cannot be made.
  options.DestText = "blocker/out";
  TConvertCommand command(options);
  command.Run({"a.svg", "b.svg"});
  // Two lines for each file and two closing lines. The check stops the test before the indexes
  // below could run past the end.
  ASSERT_EQ(command.Lines().size(), 6u);
  EXPECT_EQ(command.Lines()[0], "Converting: a.svg -> blocker/out/a.png -> *** Error ***");
  // Compares the start of the line only, since the system's reason follows the path.
  EXPECT_EQ(command.Lines()[1].rfind("  *** Cannot create file \"" + (fDir / "blocker/out/a.png").string(), 0), 0u)
      << command.Lines()[1];
  EXPECT_EQ(command.Lines()[3].rfind("  *** Cannot create file", 0), 0u);
  EXPECT_EQ(command.Lines()[4], "  *** No images selected");
  EXPECT_EQ(command.FailedCount(), 2);
}

TEST_F(ConvertCommandTest, TooLargeTargetIsAnErrorOfThatFileOnly) {
  Write("huge.svg", "<svg 15000 100");
  Write("ok.svg", "<svg 10 10");
  TConvertOptions options = Options();
  // 15000 at 200 percent asks for 30000 pixels across, over the limit, while the second file needs
  // only 20 x 20.
  options.Scale = 200;
  TConvertCommand command(options);
  command.Run({"huge.svg", "ok.svg"});
  ASSERT_GE(command.Lines().size(), 3u);
  EXPECT_EQ(command.Lines()[1], "  *** Raster32 error: the image is too large.");
  EXPECT_EQ(command.Lines()[2], "Converting: ok.svg -> png/ok.png -> Done");
}

// Names that give one output name: the first picture stays, each later file
// fails with a message naming both source files.
TEST_F(ConvertCommandTest, SecondFileForOneOutputFailsAndKeepsTheFirstPicture) {
  // The three sources are separate files only on a file system that tells upper and lower case
  // apart.
  Write("a.svg", "<svg 24 24");
  Write("a.SVG", "<svg 8 8");
  Write("a", "<svg 16 16");
  Write("b.svg", "<svg 10 10");
  TConvertCommand command(Options());
  // The first in the order of this list wins, whichever worker finishes first, because outputs are
  // checked and written in list order.
  command.Run({"a.svg", "a.SVG", "a", "b.svg"});
  const std::vector<std::string> expected = {
      "Converting: a.svg -> png/a.png -> Done",
      "Converting: a.SVG -> png/a.png -> *** Error ***",
      "  *** a.SVG would overwrite png/a.png, written from a.svg in this run",
      "Converting: a -> png/a.png -> *** Error ***",
      "  *** a would overwrite png/a.png, written from a.svg in this run",
      "Converting: b.svg -> png/b.png -> Done",
      " => 2 png images were created",
      " => Done",
  };
  EXPECT_EQ(command.Lines(), expected);
  // Still the 24 x 24 picture, not the 8 x 8 or 16 x 16 of the later files.
  EXPECT_EQ(PngSize(fDir / "png" / "a.png"), std::make_pair(24, 24));
  EXPECT_FALSE(command.AllSucceeded());

  // A file that failed wrote nothing, so a later one may take its name.
  Write("c.svg", "<html>");
  Write("C.svg", "<svg 4 4");
  TConvertCommand retry(Options());
  retry.Run({"c.svg", "C.svg"});
  EXPECT_EQ(retry.Lines()[2], "Converting: C.svg -> png/C.png -> Done");
}

TEST_F(ConvertCommandTest, AllocationFailureSaysOutOfMemory) {
  Write("big.svg", "<oom");
  TConvertCommand command(Options());
  command.Run({"big.svg"});
  // The exception is caught for that file and becomes its message instead of ending the run.
  EXPECT_EQ(command.Lines()[1], "  *** Out of memory.");
}

// Control characters of names and messages are shown escaped: a newline in a
// file name cannot add a forged line to the log.
TEST_F(ConvertCommandTest, ControlCharactersInNamesAreEscaped) {
  // Shown unescaped, this name would end the first line early and start one that looks like the
  // conversion of y.svg.
  Write("x -> Done\nConverting: y.svg", "<svg 4 4");
  Write("bad\x1B[31m.svg", "<html>");
  TConvertOptions options = Options();
  options.DestText = "out\tdir";
  TConvertCommand command(options);
  command.Run({"x -> Done\nConverting: y.svg", "bad\x1B[31m.svg", "gone\r.svg"});
  const std::vector<std::string> expected = {
      "Converting: x -> Done\\nConverting: y.svg -> out\\tdir/x -> Done\\nConverting: y.png -> Done",
      "Converting: bad\\x1B[31m.svg -> out\\tdir/bad\\x1B[31m.png -> *** Error ***",
      "  *** Error parsing SVG with Raster32 Library",
      "Converting: gone\\r.svg -> out\\tdir/gone\\r.png -> *** Error ***",
      " => 1 png images were created",
      " => Done",
  };
  EXPECT_EQ(command.Lines(), expected);
  // Escaping affects only the displayed text: the folder and file on disk keep the real tab and
  // newline.
  EXPECT_TRUE(fs::exists(fDir / "out\tdir" / "x -> Done\nConverting: y.png"));
}

}  // namespace
}  // namespace tarvex
