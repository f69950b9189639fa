/*
 * Drives the model behind a window that picks a PNG source directory and an icon destination. Each
 * source remembers its own destination in `Info.InfoString`; an empty string means the icons go
 * next to the images. Choosing or switching a source updates `OtherDir` and `DestText` from that
 * memory, and choosing a destination writes back to the current source. The last test covers the
 * size limit and the saved keys of the source history.
 */
#include "apps/IconDestinations.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/IniFile.h"

namespace apps {
namespace {

// Two source directories, one with a remembered destination.
TIconDestinations TwoSources() {
  // The newest source goes on top, so themed is index 0 and plain is index 1. The destination is
  // stored with themed because that is the current source when it is chosen.
  TIconDestinations d;
  d.SourceChosen("/png/plain");
  d.SourceChosen("/png/themed");
  d.DestinationChosen("/icons/themed");
  return d;
}

TEST(IconDestinationsTest, SwitchingSourcesFollowsTheirRememberedDestination) {
  TIconDestinations d = TwoSources();
  ASSERT_EQ(d.Sources.CurrentDir(), "/png/themed");

  d.SourceClosedUp(1);  // /png/plain: next to its PNG images
  EXPECT_FALSE(d.OtherDir);
  EXPECT_EQ(d.DestText, "");
  EXPECT_EQ(d.SaveDialogDir("/png/plain"), "/png/plain");

  d.SourceClosedUp(0);  // back to /png/themed
  EXPECT_TRUE(d.OtherDir);
  EXPECT_EQ(d.DestText, "/icons/themed");
  EXPECT_EQ(d.Dests.Current(), 0);
  EXPECT_EQ(d.SaveDialogDir("/png/themed"), "/icons/themed");
}

TEST(IconDestinationsTest, RememberedDestinationMissingFromTheBoxIsInsertedOnTop) {
  TIniFile ini;
  ini.SetText("[ImageDirs]\nSrc00=/png/a\nDest00=/out/a\nSrc01=/png/b\n"
              "[Destination]\nHistory0=/out/x\nHistory1=/out/y\n");
  TIconDestinations d;
  d.Sources.Load(ini, "ImageDirs");
  LoadHistory(ini, "Destination", d.Dests);
  // Makes /out/y current, so that UpdateDestination has to move the box to the source's own
  // /out/a.
  d.Dests.SetCurrent(1);
  d.UpdateDestination();
  EXPECT_EQ(d.Dests.Items().front(), "/out/a");
  EXPECT_EQ(d.Dests.Count(), 3u);
  EXPECT_EQ(d.DestText, "/out/a");

  d.SourceClosedUp(1);
  d.SourceClosedUp(0);  // already in the box now: made current, not added again
  EXPECT_EQ(d.Dests.Count(), 3u);
}

TEST(IconDestinationsTest, RadioButtons) {
  TIconDestinations d = TwoSources();
  d.SameAsPngClicked();
  EXPECT_FALSE(d.OtherDir);
  EXPECT_EQ(d.Sources.CurrentItem()->Info.InfoString, "");
  EXPECT_EQ(d.DestText, "/icons/themed");  // the box keeps its text, disabled

  // With a text in the box, "Select other directory" takes it for this source.
  EXPECT_TRUE(d.OtherDirClicked());
  EXPECT_TRUE(d.OtherDir);
  EXPECT_EQ(d.Sources.CurrentItem()->Info.InfoString, "/icons/themed");

  // An empty box makes the window open the directory chooser at once.
  d.SourceClosedUp(1);
  ASSERT_EQ(d.DestText, "");
  EXPECT_FALSE(d.OtherDirClicked());
  EXPECT_FALSE(d.OtherDir);
}

TEST(IconDestinationsTest, ClosingUpTheDestinationBoxRemembersTheEntry) {
  TIconDestinations d = TwoSources();
  d.DestinationChosen("/icons/second");
  // Entry 1 is /icons/themed, since /icons/second was chosen later and sits on top.
  d.DestinationClosedUp(1);
  EXPECT_EQ(d.DestText, "/icons/themed");
  EXPECT_EQ(d.Sources.CurrentItem()->Info.InfoString, "/icons/themed");
}

TEST(IconDestinationsTest, ChosenSourceMovesUpWithItsDestination) {
  TIconDestinations d = TwoSources();
  d.SourceChosen("/png/new");
  EXPECT_FALSE(d.OtherDir);
  // Differs from the stored /png/themed only in case, so it counts as the same source: the count
  // stays at 3, the new spelling replaces the old one and the destination is kept.
  d.SourceChosen("/PNG/themed");
  ASSERT_EQ(d.Sources.Count(), 3u);
  EXPECT_EQ(d.Sources.Items()[0].Dir, "/PNG/themed");
  EXPECT_EQ(d.Sources.Items()[0].Info.InfoString, "/icons/themed");
  EXPECT_TRUE(d.OtherDir);
}

TEST(IconDestinationsTest, SourceHistoryHoldsTwentyFiveAndSavesTwoDigitKeys) {
  TSourceHistory history;
  // Thirty additions against a limit of 25 push out /src0 to /src4.
  for (int i = 0; i < 30; ++i) history.Add("/src" + std::to_string(i));
  EXPECT_EQ(history.Count(), TSourceHistory::kMaxCount);
  EXPECT_EQ(history.Items().front().Dir, "/src29");
  EXPECT_EQ(history.Items().back().Dir, "/src5");

  TIniFile ini;
  history.Save(ini, "ImageDirs");
  EXPECT_EQ(ini.ReadString("ImageDirs", "Src00", ""), "/src29");
  EXPECT_EQ(ini.ReadString("ImageDirs", "Src24", ""), "/src5");
  // A source without a destination writes no Dest key at all, not an empty one.
  EXPECT_FALSE(ini.Read("ImageDirs", "Dest00"));
  EXPECT_FALSE(ini.Read("ImageDirs", "Src25"));
}

}  // namespace
}  // namespace apps
