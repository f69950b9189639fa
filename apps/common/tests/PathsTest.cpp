/*
 * Checks path helpers by comparing their results with fixed answers, mostly as text without
 * touching the disk. Two tables hold a name, a deferred call and the expected result, one for
 * functions that return text and one for yes-or-no questions. Each table feeds a parameterized
 * test, so a row becomes a test case of its own and a new case needs only a new row. The last test
 * needs real directories, so it builds a small tree, asks about paths in and outside it and
 * removes it again.
 */
#include "apps/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace apps {
namespace {

// One row per call: the function, its arguments and the expected text.
struct PathCase {
  // Becomes the last part of the test's name, so it must be unique within its table and hold only
  // letters, digits or underscores.
  const char* name;
  // Runs only inside the test body, so a call that throws fails its own row and not the setup of
  // the whole program.
  std::function<std::string()> call;
  const char* expected;
};

// Found by argument-dependent lookup, so it must stay in the namespace of PathCase; without it
// GoogleTest would print the raw bytes of the row.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Several rows differ by one detail on purpose. In "/x.y/file" the last dot stands before the last
// slash, so there is no extension to remove, while "/x.y/file.svg" loses ".svg". ParentDirectory
// gives "/art" and "png" back unchanged, so a loop that climbs with it must stop once the result
// no longer changes.
const PathCase kPathCases[] = {
    {"TrailingEmpty", [] { return WithTrailingDelimiter(""); }, ""},
    {"TrailingAdded", [] { return WithTrailingDelimiter("/art"); }, "/art/"},
    {"TrailingCollapsed", [] { return WithTrailingDelimiter("/art//"); }, "/art/"},
    {"TrailingRoot", [] { return WithTrailingDelimiter("/"); }, "/"},

    {"RemoveLastOnly", [] { return RemoveExtension("a.b.svg"); }, "a.b"},
    {"RemoveNone", [] { return RemoveExtension("icon"); }, "icon"},
    {"RemoveDotInDirectory", [] { return RemoveExtension("/x.y/file"); }, "/x.y/file"},
    {"RemoveDotInFile", [] { return RemoveExtension("/x.y/file.svg"); }, "/x.y/file"},

    {"ReplaceKeepsInnerDots", [] { return ReplaceExtension("a.b.svg", "png"); }, "a.b.png"},
    {"ReplaceDotInDirectory", [] { return ReplaceExtension("/x.y/file", ".ico"); }, "/x.y/file.ico"},
    {"ReplaceNoExtension", [] { return ReplaceExtension("icon", "png"); }, "icon.png"},
    {"ReplaceEmptyExt", [] { return ReplaceExtension("a.svg", ""); }, "a"},
    {"ReplaceEmptyName", [] { return ReplaceExtension("", "png"); }, ""},

    {"JoinWithDelimiter", [] { return JoinPath("/art/", "png"); }, "/art/png"},
    {"JoinWithout", [] { return JoinPath("/art", "png"); }, "/art/png"},
    {"JoinEmptyDir", [] { return JoinPath("", "png"); }, "png"},
    {"JoinEmptyName", [] { return JoinPath("/art", ""); }, "/art"},
    {"JoinRelative", [] { return JoinPath("png", "logo.png"); }, "png/logo.png"},
    {"DestinationRelative", [] { return DestinationDirectory("/art", "ico"); }, "/art/ico"},
    {"DestinationAbsolute", [] { return DestinationDirectory("/art", "/icons"); }, "/icons"},

    {"BuildAddsExt", [] { return BuildFileName("/cfg", "Tarvex", "ini"); }, "/cfg/Tarvex.ini"},
    {"BuildKeepsExt", [] { return BuildFileName("/cfg/", "a.cfg", "ini"); }, "/cfg/a.cfg"},
    {"BuildAbsoluteName", [] { return BuildFileName("/cfg", "/etc/x", "ini"); }, "/etc/x.ini"},
    {"BuildEmptyDir", [] { return BuildFileName("", "x", ""); }, "x"},
    // A colon is an ordinary character of Linux names.
    {"BuildColonName", [] { return BuildFileName("/cfg", "a:b", "ini"); }, "/cfg/a:b.ini"},

    {"ParentOfFile", [] { return ParentDirectory("/art/png/logo.png"); }, "/art/png"},
    {"ParentTrailing", [] { return ParentDirectory("/art/png/"); }, "/art"},
    {"ParentTopLevel", [] { return ParentDirectory("/art"); }, "/art"},
    {"ParentRelative", [] { return ParentDirectory("png"); }, "png"},
    {"ParentRelativeNested", [] { return ParentDirectory("png/sub"); }, "png"},

    {"RelativeInside", [] { return RelativeToBase("/art", "/art/png/"); }, "png/"},
    {"RelativeSame", [] { return RelativeToBase("/art", "/art/"); }, ""},
    {"RelativeOutside", [] { return RelativeToBase("/art", "/out"); }, "/out"},
    {"RelativePrefixNotInside", [] { return RelativeToBase("/art", "/artwork/png"); }, "/artwork/png"},
    // Letter case names other directories here.
    {"RelativeOtherCase", [] { return RelativeToBase("/Art", "/art/png"); }, "/art/png"},
};

class PathFunctionTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathFunctionTest, GivesExpectedText) {
  // The left side is a std::string, so this compares the characters and not the pointers.
  EXPECT_EQ(GetParam().call(), GetParam().expected);
}

// ValuesIn copies the rows; a full name reads
// Cases/PathFunctionTest.GivesExpectedText/TrailingEmpty.
INSTANTIATE_TEST_SUITE_P(Cases, PathFunctionTest, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PredicateCase {
  const char* name;
  std::function<bool()> call;
  bool expected;
};

void PrintTo(const PredicateCase& c, std::ostream* os) { *os << c.name; }

// "/artwork" starts with the text "/art" but is a sibling, so a bare prefix comparison would fail
// InsideSiblingPrefix.
const PredicateCase kPredicateCases[] = {
    {"AbsoluteSlash", [] { return IsAbsolutePath("/art"); }, true},
    {"AbsoluteRelative", [] { return IsAbsolutePath("png"); }, false},
    {"AbsoluteEmpty", [] { return IsAbsolutePath(""); }, false},
    {"AbsoluteColonIsName", [] { return IsAbsolutePath("c:art"); }, false},
    {"InsideNested", [] { return IsInsideDirectory("/art", "/art/png"); }, true},
    {"InsideItself", [] { return IsInsideDirectory("/art/", "/art"); }, true},
    {"InsideSiblingPrefix", [] { return IsInsideDirectory("/art", "/artwork"); }, false},
    {"InsideEmptyBase", [] { return IsInsideDirectory("", "/art"); }, false},
};

class PathPredicateTest : public testing::TestWithParam<PredicateCase> {};

TEST_P(PathPredicateTest, GivesExpectedAnswer) {
  EXPECT_EQ(GetParam().call(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathPredicateTest, testing::ValuesIn(kPredicateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NearestExistingDirectoryTest, WalksUpToAnExistingParent) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TEST_BINARY_DIR) / "nearest";
  // A run that was cut short may have left its tree behind, and "gone" must not exist below Art.
  fs::remove_all(root);
  fs::create_directories(root / "Art");
  const std::string art = (root / "Art").string();

  // Two missing levels are climbed: "gone/deeper", then "gone", up to Art.
  EXPECT_EQ(NearestExistingDirectory(art + "/gone/deeper", "/fallback"), art);
  EXPECT_EQ(NearestExistingDirectory(art, "/fallback"), art);
  // Nothing here creates "/fallback"; the test expects that text back as it was passed.
  EXPECT_EQ(NearestExistingDirectory("png", "/fallback"), "/fallback");
  EXPECT_EQ(NearestExistingDirectory("", "/fallback"), "/fallback");
  // The root itself is never the answer for a missing path.
  EXPECT_EQ(NearestExistingDirectory("/gone-for-good-7d1f", "/fallback"), "/fallback");
  EXPECT_EQ(NearestExistingDirectory("//server-gone/share", "/fallback"), "/fallback");
  // Here the root is the path asked for and exists, so it is the answer, unlike for the missing
  // paths above.
  EXPECT_EQ(NearestExistingDirectory("/", "/fallback"), "/");
  // Reached even after a failed check, since EXPECT_EQ lets the test go on.
  fs::remove_all(root);
}

}  // namespace
}  // namespace apps
