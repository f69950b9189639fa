/*
 * Checks SVG path data from parsing through to flattening, bounds, scaling and text output. Parse
 * replaces the contents of a TSvgPath with sub-paths, and each sub-path holds segments that keep a
 * start point and control points. Most tests parse a short text and then inspect the segments or
 * print them again; others build segments directly and compare them with parsed ones. Flattened
 * points are cached per segment, so the order of calls matters where a test asks for a finer or
 * coarser scale or changes a segment.
 */
#include <engine/svg/SvgPath.h>

#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <engine/Error.h>

namespace engine::svg {
namespace {

// Copies the borrowed points into a vector, which can be compared with an expected list.
TPathD Points(std::span<const TPointD> pts) { return {pts.begin(), pts.end()}; }

// ---- Parsing, seen through the absolute text output ---------------------------------

struct PathCase {
  std::string_view name, data, absolute;
};

// Coordinates repeated after one letter stay in one segment, and each relative group starts where
// the one before it ended: after "q1 1 2 0" the pen is at 2,0, so the second "1 1 2 0" becomes 3,1
// 4,0. Arcs are printed from the ellipse actually used. Radii of 1 cannot span a chord of 10 and
// are scaled up to 5, and the half circle this gives is printed with a large-arc flag of 0.
constexpr PathCase kPathCases[] = {
    {"ImplicitLine", "M10 10 20 20 30 10", "M 10,10 L 20,20 30,10 "},
    {"RelativeImplicitLine", "m10 10 20 20", "M 10,10 L 30,30 "},
    {"RelativeChain", "M1,2 l3,4 5,6", "M 1,2 L 4,6 9,12 "},
    {"CloseThenDraw", "M0 0 L10 0 Z L10 10", "M 0,0 L 10,0 Z M 0,0 L 10,10 "},
    {"CloseThenRelativeMove", "M10,10 L20,20 Z m5 5 l1 1",
     "M 10,10 L 20,20 Z M 15,15 L 16,16 "},
    {"CloseAlone", "Z", "M 0,0 Z "},
    {"MoveAlone", "M5,5", ""},
    {"MovesAccumulate", "M1 1 m1 1 l1 0", "M 2,2 L 3,2 "},
    {"HorizontalVertical", "M0 0 H10 V10 h-5 v-5 z", "M 0,0 H 10 V 10 H 5 V 5 Z "},
    {"RelativeQuadPairs", "M0 0 q1 1 2 0 1 1 2 0", "M 0,0 Q 1,1 2,0 3,1 4,0 "},
    {"RelativeCubic", "M1 1 c1 1 2 2 3 0", "M 1,1 C 2,2 3,3 4,1 "},
    {"RelativeSmooth", "M0 0 s1 1 2 0 t2 0 2 0", "M 0,0 S 1,1 2,0 T 4,0 6,0 "},
    {"CompactNumbers", "M0-1-2-3", "M 0,-1 L -2,-3 "},
    {"EditorStyle", "M12.5,3.2c-1.1,0-2,.9-2,2s.9,2,2,2",
     "M 12.5,3.2 C 11.4,3.2 10.5,4.1 10.5,5.2 S 11.4,7.2 12.5,7.2 "},
    {"DotSeparated", "M.5.5.5.5", "M 0.5,0.5 L 0.5,0.5 "},
    {"Exponents", "M1e1 0L2E1,0", "M 10,0 L 20,0 "},
    {"StopsAtJunk", "M0 0 L10 10 x 5", "M 0,0 L 10,10 "},
    {"DigitWhereLetterExpected", "M0 0 L10 10 Z 5 5", "M 0,0 L 10,10 Z "},
    {"IncompleteCubic", "M0 0 C1 1 2 2", "M 0,0 C "},
    {"IncompletePairKeepsBefore", "M0 0 L1 1 2 Z", "M 0,0 L 1,1 Z "},
    {"Arc", "M0,0 a5,5 0 1,1 10,0", "M 0,0 A 5,5 0 0,1 10,0 "},
    {"ArcFlagsWithoutSeparators", "M0,0a5 5 0 1110 0", "M 0,0 A 5,5 0 0,1 10,0 "},
    {"LargeArc", "M0,0 A10,10 0 1,0 10,0", "M 0,0 A 10,10 0 1,0 10,0 "},
    {"ArcRadiiScaledUp", "M0,0 A1,1 0 0,1 10,0", "M 0,0 A 5,5 0 0,1 10,0 "},
    // A zero radius draws a straight line, and the command goes on.
    {"ZeroRadiusArcIsALine", "M0,0 A0,5 0 0,1 10,0 L20,0", "M 0,0 L 10,0 L 20,0 "},
    {"ZeroRadiusArcRepeats", "M0,0 A0,5 0 0,1 10,0 5,5 0 0,1 20,0", "M 0,0 L 10,0 A 5,5 0 0,1 20,0 "},
    {"ArcFlagAnyDigit", "M0,0 A5,5 0 2 1 10,0", "M 0,0 A 5,5 0 0,1 10,0 "},
    {"ArcFlagNotDigit", "M0,0 A5,5 0 x 1 10,0", ""},
    {"CoincidentArcEnds", "M5,5 A5,5 0 0,1 5,5 L6 6", "M 5,5 L 6,6 "},
};

class PathDataTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathDataTest, ParsesTo) {
  const PathCase& c = GetParam();
  TSvgPath path;
  path.Parse(c.data);
  // The output is rounded to three decimals and carries no trailing zeros, which keeps the
  // expected texts short.
  EXPECT_EQ(path.GetStringDef(false, 3), c.absolute);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathDataTest, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgPath, OneSegmentPerCommandExceptArcs) {
  TSvgPath path;
  path.Parse("M10 10 20 20 30 10");
  // The first pair is the start of the sub-path; the two pairs after it are implicit lines and
  // share one segment.
  ASSERT_EQ(path.Count(), 1);
  TSvgSubPath* sp = path.GetPath(0);
  ASSERT_EQ(sp->Count(), 1);
  EXPECT_EQ(sp->Seg(0)->SegType(), TSvgPathSegType::stLine);
  EXPECT_EQ(Points(sp->Seg(0)->CtrlPts()), (TPathD{{20, 20}, {30, 10}}));
  EXPECT_FALSE(sp->isClosed);

  path.Parse("M0 0 A5 5 0 0 1 10 0 5 5 0 0 1 20 0 z");  // Parse replaces
  ASSERT_EQ(path.Count(), 1);
  sp = path.GetPath(0);
  // Two arcs and the closing segment make three. Unlike repeated lines, repeated arcs each get a
  // segment, because each has an ellipse of its own.
  ASSERT_EQ(sp->Count(), 3);
  EXPECT_EQ(sp->Seg(0)->SegType(), TSvgPathSegType::stArc);
  EXPECT_EQ(sp->Seg(1)->SegType(), TSvgPathSegType::stArc);
  EXPECT_EQ(sp->Seg(1)->FirstPt(), (TPointD{10, 0}));
  EXPECT_TRUE(sp->isClosed);
  // Closing brings the pen back to the start of the sub-path and not to the end of the second arc.
  EXPECT_EQ(sp->GetLastPt(), (TPointD{0, 0}));
}

TEST(SvgPath, CloseAloneIsOneClosedSubPath) {
  TSvgPath path;
  path.Parse("Z");
  ASSERT_EQ(path.Count(), 1);
  const TSvgSubPath* sp = path.GetPath(0);
  ASSERT_EQ(sp->Count(), 1);
  EXPECT_EQ(sp->Seg(0)->SegType(), TSvgPathSegType::stClose);
  EXPECT_EQ(sp->Seg(0)->FirstPt(), (TPointD{0, 0}));
  EXPECT_EQ(Points(sp->Seg(0)->CtrlPts()), (TPathD{{0, 0}}));
  EXPECT_TRUE(sp->isClosed);
}

TEST(SvgPath, RelativeOutput) {
  TSvgPath path;
  // After "z" the pen is back at 10,10, so "m1 1" starts the second sub-path at 11,11. Writing it
  // relative must again give 1,1, measured from the closed sub-path's start.
  path.Parse("M10 10 l5 5 5 5 z m1 1 c1 1 2 2 3 0 h2 a5 5 0 0 1 10 0");
  EXPECT_EQ(path.GetStringDef(true, 2),
            "m 10,10 l 5,5 5,5 z m 1,1 c 1,1 2,2 3,0 h 2 a 5,5 0 0,1 10,0 ");
}

TEST(SvgPath, RangeErrors) {
  TSvgPath path;
  path.Parse("M0 0 L1 1");
  // The inner catch checks the message and throws again, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          path.GetPath(1);
        } catch (const EEngineError& e) {
          EXPECT_STREQ(e.what(), "TSvgPath.GetPath range error");
          throw;
        }
      },
      EEngineError);
  EXPECT_THROW(
      {
        try {
          path.GetPath(0)->Seg(-1);
        } catch (const EEngineError& e) {
          EXPECT_STREQ(e.what(), "TSvgSubPath.GetSeg range error");
          throw;
        }
      },
      EEngineError);
  EXPECT_THROW(
      {
        try {
          path.GetPath(0)->AddSeg(TSvgPathSegType::stUnknown, {0, 0}, {});
        } catch (const EEngineError& e) {
          EXPECT_STREQ(e.what(), "TSvgSubPath.AddSeg error");
          throw;
        }
      },
      EEngineError);
  EXPECT_EQ(path.GetPath(0)->Count(), 1);  // nothing added by the failed call
}

// ---- Flattening -------------------------------------------------------------------

TEST(SvgPath, IncompleteCubicFlattensToNothing) {
  TSvgPath path;
  path.Parse("M0 0 C1 1 2 2");
  ASSERT_EQ(path.Count(), 1);
  ASSERT_EQ(path.GetPath(0)->Count(), 1);
  // A cubic takes three points per curve. Two are not enough, so the segment exists but holds no
  // points, and flattening must cope with that.
  EXPECT_EQ(path.GetPath(0)->Seg(0)->Count(), 0);
  EXPECT_TRUE(path.GetPath(0)->GetFlattenedPath(1).empty());
}

TEST(SvgPath, FlatteningRefinesButNeverCoarsens) {
  TSvgPath path;
  path.Parse("M0,50 C0,22 22,0 50,0 78,0 100,22 100,50");
  TSvgSubPath* sp = path.GetPath(0);
  const std::size_t atOne = sp->GetFlattenedPath(1).size();
  const TPathD atFour = sp->GetFlattenedPath(4);
  EXPECT_GT(atFour.size(), atOne);
  // Scale 2 asks for less detail than the cached result for 4 already has, so the finer points
  // come back unchanged.
  EXPECT_EQ(sp->GetFlattenedPath(2), atFour);
  EXPECT_EQ(sp->GetFlattenedPath(0), atFour);  // 0 means 1, and 4 is kept
  EXPECT_EQ(sp->PendingScale(), 4);
  EXPECT_EQ(atFour.front(), (TPointD{0, 50}));
  EXPECT_EQ(atFour.back(), (TPointD{100, 50}));
}

TEST(SvgPath, StraightSegmentsJoinWithoutDuplicates) {
  TSvgPath path;
  path.Parse("M0 0 L10 0 H20 V10 Z");
  // Each segment starts where the last one ended, and that shared point appears once: four
  // segments give five points, the last from the close.
  EXPECT_EQ(path.GetPath(0)->GetFlattenedPath(1),
            (TPathD{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 0}}));
}

TEST(SvgPath, ArcFlattensOnTheCircleInSweepDirection) {
  constexpr double kTolerance = 1e-9;
  for (const bool sweep : {true, false}) {
    TSvgPath path;
    // A chord of 10 with radius 5 is a half circle around 5,0, so every flattened point must lie 5
    // away from that centre.
    path.Parse(sweep ? "M0,0 A5,5 0 0,1 10,0" : "M0,0 A5,5 0 0,0 10,0");
    const TPathD pts = path.GetPath(0)->GetFlattenedPath(1);
    ASSERT_GT(pts.size(), 4u);
    EXPECT_EQ(pts.front(), (TPointD{0, 0}));
    EXPECT_EQ(pts.back(), (TPointD{10, 0}));
    for (const TPointD& pt : pts) {
      EXPECT_NEAR(std::hypot(pt.X - 5, pt.Y), 5, kTolerance);
      // Positive sweep runs through negative y (up on screen).
      EXPECT_LE(sweep ? pt.Y : -pt.Y, kTolerance);
    }
  }
}

TEST(SvgPath, RotatedArcBounds) {
  TSvgPath path;
  // Turned by 90 degrees, the radius of 10 runs vertically and exactly spans the chord of 20. The
  // centre is therefore 0,10, and the half ellipse bulges 5 to the right.
  path.Parse("M0,0 A10,5 90 0,1 0,20");
  const TRectD b = path.Bounds();
  constexpr double kTolerance = 0.05;  // flattening chords stay inside the ellipse
  EXPECT_NEAR(b.Left, 0, kTolerance);
  EXPECT_NEAR(b.Top, 0, kTolerance);
  EXPECT_NEAR(b.Right, 5, kTolerance);
  EXPECT_NEAR(b.Bottom, 20, kTolerance);
}

TEST(SvgPath, ArcControlPoints) {
  TSvgPath path;
  path.Parse("M0,0 A5,5 0 0,1 10,0");
  const auto* arc = dynamic_cast<const TSvgASegment*>(path.GetPath(0)->Seg(0));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->ArcInfo().rec, (TRectD{0, -5, 10, 5}));
  EXPECT_TRUE(arc->ArcInfo().sweepClockW);
  // start, farther side (right), centre, top/bottom (a tie keeps bottom), end
  EXPECT_EQ(Points(arc->CtrlPts()), (TPathD{{0, 0}, {10, 0}, {5, 0}, {5, 5}, {10, 0}}));
  // Seen from the centre 5,0 the start point lies to the left, at angle pi, and the end point to
  // the right, at angle 0.
  EXPECT_DOUBLE_EQ(arc->GetStartAngle(), std::numbers::pi);
  EXPECT_DOUBLE_EQ(arc->GetEndAngle(), 0);
}

TEST(SvgPath, SmoothQuadraticsReflectAlongTheRun) {
  TSvgPath path;
  // Each handle is the one before it mirrored in the point between them. 5,10 mirrored in 10,0
  // gives 15,-10. The two curves of the last command continue with 25,10 and then 35,-10, so the
  // last handle depends on the whole run.
  path.Parse("M0 0 Q5 10 10 0 T20 0 T30 0 40 0");
  const TSvgSubPath* sp = path.GetPath(0);
  ASSERT_EQ(sp->Count(), 3);
  const auto* t1 = dynamic_cast<const TSvgTSegment*>(sp->Seg(1));
  const auto* t2 = dynamic_cast<const TSvgTSegment*>(sp->Seg(2));
  ASSERT_TRUE(t1 && t2);
  EXPECT_EQ(t1->PrevCtrlPt(), (TPointD{5, 10}));
  EXPECT_EQ(t1->GetLastCtrlPt(), (TPointD{15, -10}));
  EXPECT_EQ(t2->PrevCtrlPt(), (TPointD{15, -10}));
  EXPECT_EQ(t2->GetLastCtrlPt(), (TPointD{35, -10}));
}

TEST(SvgPath, SmoothCubicAfterOtherFamilyUsesStartPoint) {
  TSvgPath path;
  // A smooth cubic takes its first handle from a preceding cubic. After a quadratic there is none
  // to mirror, so the start point 10,0 stands in for it.
  path.Parse("M0 0 Q5 10 10 0 S20 10 30 0");
  const auto* s = dynamic_cast<const TSvgSSegment*>(path.GetPath(0)->Seg(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->PrevCtrlPt(), (TPointD{10, 0}));
  path.Parse("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
  // Parse has replaced the segments, so the pointer has to be fetched again.
  s = dynamic_cast<const TSvgSSegment*>(path.GetPath(0)->Seg(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->PrevCtrlPt(), (TPointD{10, 10}));
}

TEST(SvgPath, LongSmoothRunFlattensWithoutDeepRecursion) {
  std::string data = "M0 0 Q5 10 10 0";
  // Each handle depends on the segment before it, so resolving them by one nested call per segment
  // would go 50000 levels deep and could exhaust the stack. The last end point is 20 + 10 * 49999
  // = 500010.
  for (int i = 0; i < 50000; ++i) data += " T" + std::to_string(20 + 10 * i) + " 0";
  TSvgPath path;
  path.Parse(data);
  ASSERT_EQ(path.GetPath(0)->Count(), 50001);
  const TPathD pts = path.GetPath(0)->GetFlattenedPath(1);
  EXPECT_EQ(pts.back(), (TPointD{10 + 10 * 50000.0, 0}));
}

// Past the point limit the remaining segments are chords to their end points,
// not flattened at all.
TEST(SvgPath, PointLimitTurnsTheRestIntoChords) {
  TSvgPath path;
  // With a radius of 1e9 and a chord of 1, each large arc is almost a full circle and gives far
  // more than ten points. The two arcs make up nearly all of the unlimited result, so staying near
  // half of it shows that just one was flattened.
  path.Parse("M0 0 A1e9 1e9 0 1 1 1 0 A1e9 1e9 0 1 1 2 0 Q5 5 3 0 L4 0");
  TSvgSubPath* sp = path.GetPath(0);
  const std::size_t whole = sp->GetFlattenedPath(1).size();
  const TPathD limited = sp->GetFlattenedPath(1, 10);
  EXPECT_GT(limited.size(), 10u);               // the segment that crosses the limit is whole
  EXPECT_LT(limited.size(), whole / 2 + 10);    // the second arc is not flattened
  EXPECT_EQ(limited.back(), (TPointD{4, 0}));
  // A limit of 0 is reached before the first segment, so each one adds its end point alone.
  const TPathD none = sp->GetFlattenedPath(1, 0);
  EXPECT_EQ(none, (TPathD{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

// ---- Vertices, bounds, scaling ---------------------------------------------------------

TEST(SvgPath, SimplePathHoldsOnPathVertices) {
  TSvgPath path;
  path.Parse("M0 0 C1 1 2 2 3 0 4 4 5 5 6 0 Q7 7 8 0 A5 5 0 0 1 18 0 L18 0 20 0 Z");
  // Handles are left out, so the six cubic points give just 3,0 and 6,0. The line to 18,0 repeats
  // the end of the arc and adds no second vertex.
  EXPECT_EQ(path.GetPath(0)->GetSimplePath(),
            (TPathD{{0, 0}, {3, 0}, {6, 0}, {8, 0}, {18, 0}, {20, 0}, {0, 0}}));
}

TEST(SvgPath, BoundsFollowCurvesCtrlBoundsTheHandles) {
  TSvgPath path;
  path.Parse("M0 0 C0 -10 10 -10 10 0");
  const TRectD b = path.Bounds();
  // Both handles are at -10, and halfway along the curve they carry a weight of 3/4 together,
  // which puts the top at -7.5.
  EXPECT_NEAR(b.Top, -7.5, 0.01);  // the curve's top, not its handles
  EXPECT_EQ(path.CtrlBounds(), (TRectD{0, -10, 10, 0}));
  path.Parse("M0 0 H10");
  // A horizontal line has no height, so its control bounds are widened by half a unit on either
  // side.
  EXPECT_EQ(path.CtrlBounds(), (TRectD{0, -0.5, 10, 0.5}));
  path.Parse("");
  EXPECT_EQ(path.Bounds(), (TRectD{0, 0, 0, 0}));
}

TEST(SvgPath, ScaleAndOffsetMovesPointsButNotTheText) {
  TSvgPath path;
  path.Parse("M0 0 L10 10 A5 5 0 0 1 20 10");
  path.ScaleAndOffset(2, 10, 20);
  EXPECT_EQ(path.Scale(), 2);
  EXPECT_EQ(path.Offset(), (TPointD{10, 20}));
  EXPECT_EQ(path.GetPath(0)->Seg(0)->FirstPt(), (TPointD{10, 20}));
  // Points are scaled first and then moved: 10 * 2 + 10 = 30 and 10 * 2 + 20 = 40. Text output
  // undoes both steps and gives the original coordinates.
  EXPECT_EQ(Points(path.GetPath(0)->Seg(0)->CtrlPts()), (TPathD{{30, 40}}));
  EXPECT_EQ(path.GetStringDef(false, 2), "M 0,0 L 10,10 A 5,5 0 0,1 20,10 ");
  path.ScaleAndOffset(0, 0, 0);  // 0 counts as 1
  EXPECT_EQ(path.Scale(), 2);
}

TEST(SvgPath, NegativeScaleTurnsArcs) {
  constexpr std::string_view kData = "M0,0 A10,5 30 0,1 10,0 a5 5 0 1 0 5 5";
  TSvgPath original;
  original.Parse(kData);
  const TPathD before = original.GetPath(0)->GetFlattenedPath(1);
  TSvgPath turned;
  turned.Parse(kData);
  // Scaling both axes by -1 is a half turn, so the arcs keep their sweep direction while their
  // angles change.
  turned.ScaleAndOffset(-1, 0, 0);
  const TPathD after = turned.GetPath(0)->GetFlattenedPath(1);
  // The loop below pairs the points by index, so the sizes have to match first.
  ASSERT_EQ(after.size(), before.size());
  constexpr double kTolerance = 1e-9;  // the same arcs, computed from turned data
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].X, -before[i].X, kTolerance);
    EXPECT_NEAR(after[i].Y, -before[i].Y, kTolerance);
  }
}

TEST(SvgPath, ExtendSegNeedsWholeRepetitions) {
  TSvgPath path;
  path.Parse("M0 0 C1 1 2 2 3 3 L4 4");
  TSvgSubPath* sp = path.GetPath(0);
  // Two points do not make a whole cubic, so the call is refused. The three points in the next
  // call bring the segment from 3 control points to 6.
  EXPECT_FALSE(sp->Seg(0)->ExtendSeg(TPathD{{1, 1}, {2, 2}}));
  EXPECT_TRUE(sp->Seg(0)->ExtendSeg(TPathD{{4, 4}, {5, 5}, {6, 6}}));
  EXPECT_EQ(sp->Seg(0)->Count(), 6);
  // An empty list is refused too, although zero is a multiple of every group size.
  EXPECT_FALSE(sp->Seg(1)->ExtendSeg(TPathD{}));
  sp->GetFlattenedPath(1);
  EXPECT_TRUE(sp->Seg(1)->IsFlattened());
  EXPECT_TRUE(sp->Seg(1)->ExtendSeg(TPathD{{9, 9}}));
  EXPECT_FALSE(sp->Seg(1)->IsFlattened());  // a change drops the cache
}

TEST(SvgPath, SegmentsFromBorrowedPointsMatchTheOtherBuilders) {
  // Six points divide evenly into groups of one, two or three, so none of the segment types below
  // is left with an incomplete group.
  const TPathD pts{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
  for (const auto type : {TSvgPathSegType::stLine, TSvgPathSegType::stHorz, TSvgPathSegType::stVert,
                          TSvgPathSegType::stQBezier, TSvgPathSegType::stCBezier,
                          TSvgPathSegType::stQSpline, TSvgPathSegType::stCSpline}) {
    TSvgPath a, b;
    a.AddPath()->AddSeg(type, {0, 0}, pts);
    TSvgPathSeg* seg = b.AddPath()->AddSegPoints(type, {0, 0}, pts);
    EXPECT_EQ(seg->SegType(), type);
    EXPECT_EQ(b.GetStringDef(false, 4), a.GetStringDef(false, 4));
    EXPECT_EQ(b.GetPath(0)->GetFlattenedPath(1), a.GetPath(0)->GetFlattenedPath(1));
  }
  TSvgPath path;
  TSvgSubPath* sp = path.AddPath();
  // These types cannot be made from a plain list of borrowed points; the call must throw before it
  // adds anything to the sub-path.
  for (const auto type : {TSvgPathSegType::stArc, TSvgPathSegType::stClose, TSvgPathSegType::stMove,
                          TSvgPathSegType::stUnknown}) {
    EXPECT_THROW(sp->AddSegPoints(type, {0, 0}, pts), EEngineError);
  }
  EXPECT_EQ(sp->Count(), 0);
}

TEST(SvgPath, BuildersMakeWhatParseMakes) {
  TSvgPath parsed;
  parsed.Parse("M1 1 L2 2 Q3 3 4 2 T6 2 A4 2 30 0 0 9 9 Z");
  TSvgPath built;
  TSvgSubPath* sp = built.AddPath(5);
  sp->AddLSeg({1, 1}, {{2, 2}});
  sp->AddSeg(TSvgPathSegType::stQBezier, {2, 2}, {{3, 3}, {4, 2}});
  sp->AddTSeg({4, 2}, {{6, 2}});
  // An arc from its five control points: the ellipse is derived from them.
  sp->AddSeg(TSvgPathSegType::stArc, {6, 2}, Points(parsed.GetPath(0)->Seg(3)->CtrlPts()));
  sp->AddZSeg({9, 9}, sp->GetFirstPt());
  // Text rounded to four decimals can be compared exactly, while the flattened points need a
  // tolerance.
  EXPECT_EQ(built.GetStringDef(false, 4), parsed.GetStringDef(false, 4));
  const TPathD a = parsed.GetPath(0)->GetFlattenedPath(2);
  const TPathD b = sp->GetFlattenedPath(2);
  ASSERT_EQ(a.size(), b.size());
  constexpr double kTolerance = 1e-9;  // the ellipse recomputed from its handles
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].X, b[i].X, kTolerance);
    EXPECT_NEAR(a[i].Y, b[i].Y, kTolerance);
  }
  EXPECT_EQ(sp->GetMoveStrDef(true, 1), "m 1,1 ");
}

TEST(SvgPath, DeleteLastSegReopens) {
  TSvgPath path;
  path.Parse("M0 0 L1 1 Z");
  TSvgSubPath* sp = path.GetPath(0);
  ASSERT_TRUE(sp->isClosed);
  // Removing the closing segment also clears isClosed. The second call removes the line, and the
  // third finds nothing left and returns false.
  EXPECT_TRUE(sp->DeleteLastSeg());
  EXPECT_FALSE(sp->isClosed);
  EXPECT_TRUE(sp->DeleteLastSeg());
  EXPECT_FALSE(sp->DeleteLastSeg());
}

}  // namespace
}  // namespace engine::svg

namespace engine::svg {
namespace {

// Seeded random text over the path-data alphabet: every reader must stop
// cleanly (the sanitizer build checks the memory accesses), and whatever was
// parsed must flatten, bound and print.
TEST(SvgPath, RandomPathDataNeverFails) {
  // 'x' and '%' are not path commands, so many of the texts break off partway, while the rest
  // mixes valid commands with wrong numbers of coordinates.
  constexpr std::string_view kAlphabet = "MmLlHhVvAaQqCcTtSsZz0123456789.-+eE, \t%x";
  std::uint64_t state = 42;
  const auto next = [&state](std::size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The fixed seed makes each run repeat the same texts. The low bits of such a generator repeat
    // after short periods, so the result is taken from the high ones.
    return static_cast<std::size_t>((state >> 33) % n);
  };
  // One path is used for all rounds, so state left over from an earlier text would carry into the
  // next.
  TSvgPath path;
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    for (std::size_t i = 0, n = next(80); i < n; ++i) data += kAlphabet[next(kAlphabet.size())];
    path.Parse(data);
    for (int i = 0; i < path.Count(); ++i) {
      TSvgSubPath* sp = path.GetPath(i);
      // The scale varies from 1 to 8, and the results are thrown away because finishing without a
      // failure is what counts here.
      static_cast<void>(sp->GetFlattenedPath(1 + static_cast<double>(next(8))));
      static_cast<void>(sp->GetSimplePath());
      static_cast<void>(sp->GetBounds());
    }
    static_cast<void>(path.CtrlBounds());
    static_cast<void>(path.GetStringDef(next(2) == 0, 3));
  }
}

}  // namespace
}  // namespace engine::svg
