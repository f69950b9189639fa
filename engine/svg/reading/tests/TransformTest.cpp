/*
 * Feeds transform lists to ReadTransform and checks the resulting matrix by where it sends one
 * point. The table covers order, defaults, name case and broken lists, where items read before the
 * break still count. Two further tests cover what a mapped point can't show: a result that is
 * exactly the identity, and a raised error.
 */
#include <engine/svg/Values.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <engine/Error.h>

namespace engine::svg {
namespace {

using engine::vector::IsIdentity;
using engine::vector::TransformPoint;

struct TransformCase {
  std::string_view name, text;
  TPointD in, out;
};

// The rightmost item acts on the point first. "translate(10) scale(2)" takes (1, 1) to (2, 2) and
// then to (12, 2), while the reverse order gives (11, 1) and then (22, 2).
constexpr TransformCase kTransformCases[] = {
    {"TranslateThenScale", "translate(10) scale(2)", {1, 1}, {12, 2}},
    {"ScaleThenTranslate", "scale(2) translate(10)", {1, 1}, {22, 2}},
    {"CommaBetween", "translate(10),scale(2)", {1, 1}, {12, 2}},
    {"Translate2", "translate(3, -4)", {1, 1}, {4, -3}},
    {"Rotate90", "rotate(90)", {1, 0}, {0, 1}},
    {"RotateAboutCentre", "rotate(90, 10, 10)", {10, 10}, {10, 10}},
    {"RotateAboutCentreMoves", "rotate(180 10 10)", {0, 0}, {20, 20}},
    {"RotateSecondNumberIgnored", "rotate(90 10)", {1, 0}, {0, 1}},
    {"RotateRadianUnit", "rotate(1.5707963267948966rad)", {1, 0}, {0, 1}},
    {"Matrix", "matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
    {"MatrixFiveNumbersIgnored", "matrix(1 0 0 1 5)", {1, 1}, {1, 1}},
    {"SkewX", "skewX(45)", {0, 1}, {1, 1}},
    {"SkewY", "skewY(45)", {1, 0}, {1, 1}},
    {"TranslateX", "translateX(5)", {0, 0}, {5, 0}},
    {"TranslateY", "translateY(5)", {0, 0}, {0, 5}},
    {"ScaleTwo", "scale(2 3)", {1, 1}, {2, 3}},
    {"ScaleXIsUniform", "scalex(2)", {1, 1}, {2, 2}},
    {"UpperCaseNames", "TRANSLATE(1 1) SCALE(2)", {1, 1}, {3, 3}},
    {"ShortWordEndsList", "foo(1) translate(1,1)", {1, 1}, {1, 1}},
    {"MissingParenEnds", "translate 5 scale(2)", {1, 1}, {1, 1}},
    {"UnclosedEnds", "translate(5) scale(2", {1, 1}, {6, 1}},
    {"NoNumberEnds", "translate() scale(2)", {1, 1}, {1, 1}},
    {"UniformScaleZeroIgnored", "scale(0)", {3, 4}, {3, 4}},
    {"Empty", "", {3, 4}, {3, 4}},
};

class ReadTransformTest : public testing::TestWithParam<TransformCase> {};

TEST_P(ReadTransformTest, MapsPoint) {
  const TransformCase& c = GetParam();
  const TPointD p = TransformPoint(ReadTransform(c.text), c.in);
  constexpr double kTolerance = 1e-9;  // sin and cos of multiples of 90 degrees
  EXPECT_NEAR(p.X, c.out.X, kTolerance);
  EXPECT_NEAR(p.Y, c.out.Y, kTolerance);
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadTransformTest, testing::ValuesIn(kTransformCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTransform, IdentityForNothingUsable) {
  EXPECT_TRUE(IsIdentity(ReadTransform("foo(1) translate(1,1)")));
  EXPECT_TRUE(IsIdentity(ReadTransform("matrix(1 0 0 1 5)")));
}

// A zero among two factors raises, while the table's single "scale(0)" is ignored.
TEST(ReadTransform, ZeroScaleFactorRaises) {
  try {
    ReadTransform("scale(0 2)");
    // Reached only when nothing was raised; without it a silent return would pass.
    FAIL() << "no error";
  } catch (const EEngineError& e) {
    EXPECT_STREQ(e.what(), "Invalid matrix scaling factor (0)");
  }
}

}  // namespace
}  // namespace engine::svg
