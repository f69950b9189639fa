/*
 * Pins the name hash to known values and checks that it ignores the case of ASCII letters but not
 * of other bytes.
 */
#include <engine/svg/NameHash.h>

#include <gtest/gtest.h>

namespace engine::svg {
namespace {

TEST(NameHashTest, KnownValues) {
  EXPECT_EQ(NameHash("svg"), 0xED67C37Eu);
  EXPECT_EQ(NameHash("id"), 0x1B60404Du);
  EXPECT_EQ(NameHash("style"), 0xA9473AB4u);
  EXPECT_EQ(NameHash(""), 0u);
}

TEST(NameHashTest, FoldsAsciiLettersOnly) {
  EXPECT_EQ(NameHash("LinearGradient"), NameHash("lineargradient"));
  EXPECT_EQ(NameHashCaseSensitive("svg"), NameHash("svg"));
  EXPECT_NE(NameHashCaseSensitive("SVG"), NameHash("SVG"));
  // Bytes above 127 are not folded: "\xC3\x84" (A umlaut) vs "\xC3\xA4".
  EXPECT_NE(NameHash("\xC3\x84"), NameHash("\xC3\xA4"));
  // '@' and '[' lie just outside 'A' to 'Z', so they catch a range that is one too wide.
  EXPECT_EQ(LowerCaseAscii("ABC-xyz_[@]"), "abc-xyz_[@]");
}

}  // namespace
}  // namespace engine::svg
