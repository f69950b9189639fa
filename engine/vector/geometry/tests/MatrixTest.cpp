/*
 * Checks the matrix helpers by building small matrices through the append and prepend calls, then
 * comparing transformed points or whole matrices with hand-worked results. The calls modify their
 * matrix in place, so the order of the lines in a test is part of what it checks. Results expected
 * to come out precisely use exact equality, while those involving trigonometry or inversion
 * usually allow a small tolerance. Several tests also pin down when a call must leave its argument
 * untouched.
 */
#include <engine/vector/Matrix.h>

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include <engine/Error.h>

namespace engine::vector {
namespace {

constexpr double kPi = std::numbers::pi;

void ExpectPointNear(const TPointD& actual, const TPointD& expected) {
  EXPECT_NEAR(actual.X, expected.X, 1e-9);
  EXPECT_NEAR(actual.Y, expected.Y, 1e-9);
}

TEST(Matrix, RowVectorConventionAndOrder) {
  const TMatrixD m = MakeMatrix(1, 2, 3, 4, 5, 6);
  // The point is a row vector, so x sums the first column (1 + 3 + 5 = 9) and y the second (2 + 4
  // + 6 = 12).
  EXPECT_EQ(TransformPoint(m, {1, 1}), (TPointD{1 + 3 + 5, 2 + 4 + 6}));

  // MultiplyMatrices: the appended matrix acts after the old one.
  TMatrixD t;
  AppendTranslation(t, 10, 0);
  AppendScale(t, 2, 2);
  // (1 + 10) * 2 = 22; scaling before translating would give x = 12 instead.
  EXPECT_EQ(TransformPoint(t, {1, 1}), (TPointD{22, 2}));

  // PrependMatrix: the given matrix acts before the old one.
  TMatrixD s;
  AppendScale(s, 2, 2);
  TMatrixD tr;
  AppendTranslation(tr, 10, 0);
  PrependMatrix(s, tr);  // scale first, then translate
  EXPECT_EQ(TransformPoint(tr, {1, 1}), (TPointD{12, 2}));
  // The left operand of MatrixProduct acts first, matching PrependMatrix.
  EXPECT_EQ(MatrixProduct(s, MakeMatrix(1, 0, 0, 1, 10, 0)), tr);

  TMatrixD k = MakeMatrix(1, 2, 3, 4, 5, 6);
  ScaleMatrixBy(k, 2);
  // All nine elements are scaled, including the bottom-right one, which becomes 2.
  EXPECT_EQ(k, (TMatrixD{{{{2, 4, 0}, {6, 8, 0}, {10, 12, 2}}}}));
  EXPECT_TRUE(IsIdentity(TMatrixD{}));
  EXPECT_FALSE(IsIdentity(k));
}

// The name becomes the test's suffix, so it must be unique and a valid identifier part.
struct ScaleCase {
  const char* name;
  double sx, sy;
  bool changes;
};
const ScaleCase kScaleCases[] = {
    {"WithinThreshold", 1.0005, 0.9995, false},
    {"OneFactorBeyond", 1.01, 1, true},
    {"Halving", 0.5, 0.5, true},
    {"Mirror", -1, 1, true},
};
class AppendScaleTest : public testing::TestWithParam<ScaleCase> {};
TEST_P(AppendScaleTest, ThresholdAroundOne) {
  TMatrixD m = MakeMatrix(1, 0, 0, 1, 3, 4);
  const TMatrixD before = m;
  AppendScale(m, GetParam().sx, GetParam().sy);
  EXPECT_EQ(m != before, GetParam().changes);
  if (GetParam().changes) {
    // The offset (3, 4) moves the point to (4, 5) before the scale acts, so Halving yields (2,
    // 2.5).
    EXPECT_EQ(TransformPoint(m, {1, 1}), (TPointD{4 * GetParam().sx, 5 * GetParam().sy}));
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, AppendScaleTest, testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Matrix, ZeroScaleRaisesAndKeepsMatrix) {
  TMatrixD m = MakeMatrix(2, 0, 0, 2, 1, 1);
  const TMatrixD before = m;
  try {
    AppendScale(m, 0, 2);
    // Without this line the test would pass silently if nothing were thrown.
    ADD_FAILURE() << "no error";
  } catch (const EEngineError& e) {
    EXPECT_STREQ(e.what(), "Invalid matrix scaling factor (0)");
  }
  // The valid factor 2 for y must not have been applied before the zero x factor raised.
  EXPECT_EQ(m, before);
  EXPECT_THROW(AppendScale(m, 2, 0), EEngineError);
  // The uniform form treats 0 like 1.
  EXPECT_NO_THROW(AppendScale(m, 0));
  AppendScale(m, 1);
  EXPECT_EQ(m, before);
  AppendScale(m, 3);
  EXPECT_EQ(TransformPoint(m, {1, 0}), (TPointD{9, 3}));
}

TEST(Matrix, TranslationAndSkewThresholds) {
  TMatrixD m;
  AppendTranslation(m, 0.0005, 0);
  EXPECT_TRUE(IsIdentity(m));
  AppendSkew(m, 0.0009, -0.0009);
  EXPECT_TRUE(IsIdentity(m));
  AppendSkew(m, kPi / 4, 0);
  // tan(pi/4) is 1, so the first angle adds y to x.
  ExpectPointNear(TransformPoint(m, {0, 1}), {1, 1});
  TMatrixD y;
  AppendSkew(y, 0, kPi / 4);
  ExpectPointNear(TransformPoint(y, {1, 0}), {1, 1});
}

TEST(Matrix, Rotation) {
  TMatrixD m;
  AppendRotation(m, 1.5699);
  // The exact comparison proves the snap: the sine of 1.5699 itself is slightly below 1.
  EXPECT_EQ(m[0][1], 1);  // snapped to exactly pi/2
  ExpectPointNear(TransformPoint(m, {1, 0}), {0, 1});

  TMatrixD small;
  AppendRotation(small, 0.004);  // below half a degree
  EXPECT_TRUE(IsIdentity(small));

  TMatrixD c;
  AppendRotation(c, TPointD{10, 10}, kPi);
  ExpectPointNear(TransformPoint(c, {10, 10}), {10, 10});
  ExpectPointNear(TransformPoint(c, {0, 0}), {20, 20});

  TMatrixD origin;
  AppendRotation(origin, NullPointD, kPi / 3);
  TMatrixD plain;
  AppendRotation(plain, kPi / 3);
  EXPECT_EQ(origin, plain);
}

TEST(Matrix, Inversion) {
  TMatrixD tiny;
  AppendScale(tiny, 0.001, 0.001);  // determinant 1e-6
  const TMatrixD before = tiny;
  EXPECT_FALSE(InvertMatrix(tiny));
  EXPECT_EQ(tiny, before);

  // NaN makes ordered comparisons false, so a plain "determinant too small" check would not reject
  // it.
  TMatrixD nan = MakeMatrix(NAN, 0, 0, 1, 0, 0);
  EXPECT_FALSE(InvertMatrix(nan));

  TMatrixD m;
  AppendScale(m, 2, 3);
  AppendRotation(m, 0.7);
  AppendTranslation(m, 5, -7);
  TMatrixD inv = m;
  ASSERT_TRUE(InvertMatrix(inv));
  const TMatrixD product = MatrixProduct(m, inv);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-12);
  ExpectPointNear(TransformPoint(inv, TransformPoint(m, {3, 4})), {3, 4});
}

TEST(Matrix, ScaleOfMatrix) {
  TMatrixD m;
  AppendScale(m, 2, 3);
  // Rotating after scaling keeps the row lengths at 2 and 3, so the factors remain recoverable.
  AppendRotation(m, kPi / 6);
  double sx = 0, sy = 0;
  ScaleOfMatrix(m, sx, sy);
  EXPECT_NEAR(sx, 2, 1e-12);
  EXPECT_NEAR(sy, 3, 1e-12);
  EXPECT_NEAR(AverageScaleOfMatrix(m), 2.5, 1e-12);
  // The second row has nonzero length, yet this singular matrix must report zero for both factors,
  // overwriting the earlier 2 and 3.
  ScaleOfMatrix(MakeMatrix(0, 0, 1, 1, 0, 0), sx, sy);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
}

TEST(Matrix, ApplyToPathsAndRects) {
  TMatrixD m;
  AppendScale(m, 2, 2);
  AppendTranslation(m, 1, 0);
  TPathD path = MakePath({1, 1, 2, 3});
  ApplyMatrix(m, path);
  EXPECT_EQ(path, MakePath({3, 2, 5, 6}));
  TPathsD paths = {MakePath({0, 0}), {}};
  ApplyMatrix(m, paths);
  EXPECT_EQ(paths[0], MakePath({1, 0}));

  TMatrixD odd = m;
  // A bottom-right element other than 1 makes ApplyMatrix leave paths and rectangles unchanged.
  odd[2][2] = 2;
  TPathD untouched = MakePath({1, 1});
  ApplyMatrix(odd, untouched);
  EXPECT_EQ(untouched, MakePath({1, 1}));
  TRectD rd{0, 0, 1, 1};
  ApplyMatrix(odd, rd);
  EXPECT_EQ(rd, (TRectD{0, 0, 1, 1}));

  // A rotated square's bounds; the integer form rounds outwards.
  TMatrixD rot;
  AppendRotation(rot, TPointD{5, 5}, kPi / 4);
  TRectD sq{0, 0, 10, 10};
  ApplyMatrix(rot, sq);
  // Half the square's diagonal, about 7.07, gives bounds of -2.07 and 12.07, which round outwards
  // to -3 and 13.
  const double h = 5 * std::sqrt(2.0);
  EXPECT_NEAR(sq.Left, 5 - h, 1e-9);
  EXPECT_NEAR(sq.Bottom, 5 + h, 1e-9);
  TRect r{0, 0, 10, 10};
  ApplyMatrix(rot, r);
  EXPECT_EQ(r, (TRect{-3, -3, 13, 13}));
}

}  // namespace
}  // namespace engine::vector
