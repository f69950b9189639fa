/*
 * Checks the window logic that can run without a window: status and about texts, directory
 * choices, tree deletion, placement on monitors and the layout of a selection dialog. Most checks
 * pass plain values and compare results, with monitors given as rectangles and dpi. The
 * destination and deletion tests work on real directories, which they build afresh under the test
 * binary directory before calling the code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/Destinations.h"
#include "apps/DirectoryTree.h"
#include "apps/ScreenPlacement.h"
#include "apps/SelectLayout.h"
#include "apps/WindowTexts.h"

namespace apps {
namespace {

namespace fs = std::filesystem;

// Gives the running test an empty directory named after it. It must be called from inside a test,
// since there is no current test info elsewhere, and tests that use it need different names
// because the suite name is not part of the path. Clearing first keeps leftovers of an earlier run
// from changing counts or blocking the creation of links.
fs::path ScratchDir() {
  const fs::path dir = fs::path(TEST_BINARY_DIR) / "window-logic" /
                       testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The temporary stream closes at the end of the statement, so the file is complete on return.
void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(StatusTextTest, CountsEntriesOrSelection) {
  const TNumberFormat german{'.', ','};
  // The first argument is the number of entries, the second the number selected. Without a
  // selection the entries are counted; with one, the noun follows the selected number, as in "1
  // image of 12 selected".
  EXPECT_EQ(StatusText(0, 0), "");
  EXPECT_EQ(StatusText(1, 0), "1 matching image");
  EXPECT_EQ(StatusText(12, 0), "12 matching images");
  EXPECT_EQ(StatusText(12345, 0, german), "12.345 matching images");
  EXPECT_EQ(StatusText(9999, 0, german), "9999 matching images");
  EXPECT_EQ(StatusText(12, 1), "1 image of 12 selected");
  EXPECT_EQ(StatusText(12, 3), "3 images of 12 selected");
}

TEST(AboutTextTest, ShortVersionAndLines) {
  // The short version has three parts: a fourth is cut off and a missing third becomes 0.
  EXPECT_EQ(ShortVersion("2.0.0.17"), "2.0.0");
  EXPECT_EQ(ShortVersion("0.1"), "0.1.0");
  EXPECT_EQ(AboutText("Convert SVG images to PNG", "0.1.0", "21/12/2026", "Notice", "Contact"),
            "Convert SVG images to PNG - Version 0.1.0 (21/12/2026)\nNotice\nContact");
}

TEST(DestinationsTest, ChooserStartAndKeptText) {
  const fs::path dir = ScratchDir();
  const std::string art = (dir / "art").string();
  fs::create_directories(dir / "art" / "png");
  const std::string def = "/home/u/";

  EXPECT_EQ(DestinationChooserStart("png", art, def), art + "/png");
  // Neither "gone" nor "deeper" exists below the source, so the chooser starts at the nearest
  // existing parent.
  EXPECT_EQ(DestinationChooserStart("gone/deeper", art, def), art);
  // An absolute destination is used as it is, whatever the source.
  EXPECT_EQ(DestinationChooserStart(art + "/png", "/elsewhere", def), art + "/png");
  EXPECT_EQ(DestinationChooserStart("png", "", def), def);  // relative to nothing
  EXPECT_EQ(SourceChooserStart(art + "/gone", def), art);
  EXPECT_EQ(SourceChooserStart("relative", def), def);

  // The chooser returns directories with a trailing delimiter.
  EXPECT_EQ(DestinationText(art, art + "/png/"), "png");
  EXPECT_EQ(DestinationText(art + "/", art + "/png/sub/"), "png/sub");
  // A destination equal to the source is kept as an empty text, and one below it as a relative
  // path. Outside paths stay absolute and lose the trailing delimiter, except for the root, which
  // consists of nothing else.
  EXPECT_EQ(DestinationText(art, art + "/"), "");
  EXPECT_EQ(DestinationText(art, "/out/"), "/out");
  EXPECT_EQ(DestinationText(art, "/"), "/");
  EXPECT_EQ(DestinationText(art, art + "x/"), art + "x");  // a sibling, not inside
}

TEST(DeleteDirectoryTreeTest, CountsDirectoriesAndFiles) {
  const fs::path dir = ScratchDir();
  const fs::path top = dir / "top";
  fs::create_directories(top / "a" / "deeper");
  fs::create_directories(top / "b");
  Touch(top / "1");
  Touch(top / "a" / "2");
  Touch(top / "a" / "deeper" / "3");
  Touch(top / "b" / "4");
  Touch(top / "b" / "5");
  fs::permissions(top / "b" / "5", fs::perms::owner_read);  // read-only files go too
  // This comes after the files are made, because creating an entry needs write permission on its
  // directory. Removing one needs it too, so for an ordinary user the deletion has to restore the
  // permission before file 3 can go.
  fs::permissions(top / "a" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);

  const TDeleteCounts counts = DeleteDirectoryTree(top.string() + "/");
  // The top directory counts as well: top, a, a/deeper and b.
  EXPECT_EQ(counts.Directories, 4);
  EXPECT_EQ(counts.Files, 5);
  EXPECT_EQ(counts.Failures, 0);
  EXPECT_FALSE(fs::exists(top));
}

TEST(DeleteDirectoryTreeTest, LinksAreRemovedNotFollowed) {
  const fs::path dir = ScratchDir();
  fs::create_directories(dir / "outside");
  Touch(dir / "outside" / "keep");
  fs::create_directories(dir / "top");
  fs::create_directory_symlink(dir / "outside", dir / "top" / "link");

  const TDeleteCounts counts = DeleteDirectoryTree((dir / "top").string());
  EXPECT_EQ(counts.Directories, 1);
  // The link is counted as a file, and its target keeps its contents.
  EXPECT_EQ(counts.Files, 1);
  EXPECT_TRUE(fs::exists(dir / "outside" / "keep"));

  fs::create_directory_symlink(dir / "outside", dir / "toplink");
  // A link given as the top itself is refused and counted as one failure, whereas a missing
  // directory in the last check is not a failure.
  EXPECT_EQ(DeleteDirectoryTree((dir / "toplink").string()).Failures, 1);
  EXPECT_TRUE(fs::exists(dir / "outside" / "keep"));
  EXPECT_EQ(DeleteDirectoryTree((dir / "missing").string()).Failures, 0);
}

// Two monitors side by side; the right one has a panel at the top and 144 dpi.
const std::vector<TMonitor> kMonitors = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96},
    {{1920, 0, 1280, 1024}, {1920, 40, 1280, 984}, 144},
};

struct PlaceCase {
  const char* name;
  int x, y, width, height;
  TScreenPoint expected;
};

// At 96 dpi the margins are 20 on the left, top and right and 30 at the bottom; at 144 dpi they
// grow by half to 30 and 45. OffRight would end at 1800 + 300 = 2100, so it moves to 1920 - 300 -
// 20 = 1600. A window wider than the work area cannot meet both side margins, and the left one
// wins.
const PlaceCase kPlaceCases[] = {
    {"Inside", 100, 100, 300, 200, {100, 100}},
    {"OffRight", 1800, 100, 300, 200, {1920 - 300 - 20, 100}},
    {"OffBottom", 100, 1000, 300, 200, {100, 1040 - 200 - 30}},
    {"NegativeX", -1, 300, 300, 200, {20, 300}},
    {"AboveTop", 100, -50, 300, 200, {100, 20}},
    {"SecondMonitorScaledMargins", 3100, 1000, 300, 200, {3200 - 300 - 30, 1024 - 200 - 45}},
    {"SecondMonitorUnderPanel", 2000, 10, 300, 200, {2000, 40 + 30}},
    {"WiderThanTheArea", 100, 100, 2000, 200, {20, 100}},
};

class PlaceOnScreenTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreenTest, MovesInsideTheNearestWorkArea) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(PlaceOnScreen(kMonitors, c.x, c.y, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceOnScreenTest, testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceOnScreenTest, MarginsAndMonitorChoice) {
  const TScreenMargins m = ScaledMargins(120);
  EXPECT_EQ(m.Left, 25);
  EXPECT_EQ(m.Bottom, 37);  // 30 * 120 / 96 = 37.5, cut
  EXPECT_EQ(NearestMonitor(kMonitors, 5000, 500), 1);
  EXPECT_EQ(NearestMonitor(kMonitors, -100, 2000), 0);
  // With no monitors there is no index to give, and placement then returns the requested point
  // unchanged.
  EXPECT_EQ(NearestMonitor({}, 0, 0), -1);
  EXPECT_EQ(PlaceOnScreen({}, 7, 8, 10, 10), (TScreenPoint{7, 8}));
  // Half of the free space on each axis: (1920 - 400) / 2 = 760 and (1040 - 200) / 2 = 420.
  EXPECT_EQ(CentredIn({0, 0, 1920, 1040}, 400, 200), (TScreenPoint{760, 420}));
}

TEST(SelectDialogTest, LayoutOfTheDeleteQuestion) {
  // Two buttons and Cancel in one row, a one-line bold text that fits.
  TSelectLayoutInput input;
  input.WidestLine = 200;
  input.Bold = true;
  input.LineCount = 1;
  input.FontHeight = 15;
  input.ButtonCount = 2;
  const TSelectLayout layout = SelectDialogLayout(input);
  // ButtonCount leaves out the final Cancel button, so two buttons make three widths: 70 + 315 =
  // 385.
  EXPECT_EQ(layout.ClientWidth, 70 + 3 * 105);
  EXPECT_EQ(layout.Text.Left, 50);
  EXPECT_EQ(layout.Text.Width, 250);
  EXPECT_EQ(layout.Text.Height, 10 + 18);
  ASSERT_EQ(layout.Buttons.size(), 3u);
  const int buttonHeight = 36;
  for (const TScreenRect& b : layout.Buttons) {
    EXPECT_EQ(b.Width, 105);
    EXPECT_EQ(b.Height, buttonHeight);
    EXPECT_EQ(b.Top, layout.Buttons[0].Top);
  }
  // Buttons are lined up from the right edge, 10 from the border and 5 apart.
  EXPECT_EQ(layout.Buttons[2].Right(), layout.ClientWidth - 10);
  EXPECT_EQ(layout.Buttons[1].Right(), layout.Buttons[2].Left - 5);
  EXPECT_EQ(layout.ClientHeight, layout.Buttons[0].Bottom() + 10);
}

TEST(SelectDialogTest, WideTextAndSeveralRows) {
  TSelectLayoutInput input;
  input.ButtonWidth = 80;
  input.WidestLine = 400;  // does not fit into 70 + 240 - 60
  input.LineCount = 3;
  input.FontHeight = 10;
  input.ButtonCount = 4;  // rows: 3 buttons, then 1 and the final one
  input.HasOption = true;
  input.OptionHeight = 20;
  const TSelectLayout layout = SelectDialogLayout(input);
  // The button row would give 70 + 3 * 80 = 310, which leaves 250 for the text. The line needs
  // 400, so the text sets the width: 50 + 400 + 10 = 460.
  EXPECT_EQ(layout.ClientWidth, 50 + 400 + 10);
  EXPECT_EQ(layout.Text.Height, 10 + 36);
  EXPECT_EQ(layout.Option.Top, layout.Text.Bottom());
  ASSERT_EQ(layout.Buttons.size(), 5u);
  // The distance between rows is integer arithmetic: 720 / 26 is cut to 27.
  EXPECT_EQ(layout.Buttons[3].Top - layout.Buttons[0].Top, 30 * 24 / 26);
  EXPECT_EQ(layout.Buttons[4].Right(), layout.ClientWidth - 10);  // final, rightmost
  EXPECT_EQ(layout.Buttons[2].Right(), layout.ClientWidth - 10);
  EXPECT_GT(layout.Buttons[0].Top, layout.Option.Bottom());

  input.Dpi = 192;
  // 192 dpi is twice 96, so the width of 80 doubles.
  EXPECT_EQ(SelectDialogLayout(input).Buttons[0].Width, 160);
}

TEST(SelectDialogTest, FocusOptionAndResult) {
  // A negative or too large index falls back to the final button, whose index equals the button
  // count.
  EXPECT_EQ(SelectFocusIndex(-1, 2), 2);
  EXPECT_EQ(SelectFocusIndex(1, 2), 1);
  // 256 is the option flag and is removed before the index is used, so 257 means button 1.
  EXPECT_EQ(SelectFocusIndex(256 + 1, 2), 1);
  EXPECT_EQ(SelectFocusIndex(5, 2), 2);
  EXPECT_TRUE(SelectOptionTicked(256));
  EXPECT_FALSE(SelectOptionTicked(1));
  // A negative value does not count as ticked, although -256 has that bit set in two's complement.
  EXPECT_FALSE(SelectOptionTicked(-256));
  EXPECT_EQ(SelectResult(1, true), 257);
  EXPECT_EQ(SelectResult(1, false), 1);
  // Adding the flag applies to button results only; -1 must come back unchanged to stay
  // recognizable.
  EXPECT_EQ(SelectResult(-1, true), -1);
}

}  // namespace
}  // namespace apps
