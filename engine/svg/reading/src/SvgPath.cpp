/*
 * Turns SVG path data into sub-paths of typed segments, flattens those into point lists for
 * drawing and measuring, and writes them back as path data. Parsing reads commands one at a time,
 * tracks the current point and adds one segment per command, or one per arc, to the sub-path being
 * built. Segments of a sub-path that has an owning path live in that path's segment store, so the
 * store must outlive them. Flattened points are cached per segment and dropped on change, while a
 * generation counter on the sub-path tells when cached spline control points are stale. Scale and
 * offset are applied to the stored points and taken out again when text is written, so the output
 * keeps the original coordinates.
 */
#include <engine/svg/SvgPath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include <engine/Error.h>
#include <engine/svg/Values.h>

#include "ValuesNumber.h"

namespace engine::svg {

using namespace engine::vector;

namespace {

// Smallest block of a path's segment store.
constexpr std::size_t kMinSegStoreBlock = 256;

// Squared distance, enough for comparing which point is nearer; the arc code takes the root itself
// where it needs a radius.
double DistSqrd(const TPointD& a, const TPointD& b) noexcept {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// "%1.*f" without trailing zeros and point; "-0" becomes "0".
std::string FormatCoord(double value, int decimalPrec) {
  decimalPrec = std::clamp(decimalPrec, 0, 20);
  // The first call measures the text. The buffer then gets one extra byte for the terminating
  // zero, which the resize below drops again.
  const int len = std::snprintf(nullptr, 0, "%1.*f", decimalPrec, value);
  if (len <= 0) return "0";
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%1.*f", decimalPrec, value);
  text.resize(static_cast<std::size_t>(len));
  // Zeros are stripped after a decimal point and nowhere else, so 100 at precision 0 stays "100".
  // At precision 2, 2.5 goes from "2.50" to "2.5", and 3 from "3.00" through "3." to "3".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // Small negative values round to this: -0.001 at precision 2 prints as "-0.00" and is stripped
  // to "-0".
  if (text == "-0") text = "0";
  return text;
}

// Min and max over points, grown point by point.
struct TBoundsAcc {
  // Starts inside out, so that the first point sets all four sides. Right stays below Left until a
  // point has been added.
  TRectD r{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  void Add(const TPointD& pt) noexcept {
    // The bound so far is the first argument on purpose: a NaN coordinate compares false and
    // leaves the bound as it was.
    r.Left = std::min(r.Left, pt.X);
    r.Top = std::min(r.Top, pt.Y);
    r.Right = std::max(r.Right, pt.X);
    r.Bottom = std::max(r.Bottom, pt.Y);
  }
  void Add(std::span<const TPointD> pts) noexcept {
    for (const TPointD& pt : pts) Add(pt);
  }
  // A box that is still inside out has seen no points and is reported as the null rectangle.
  TRectD Result() const noexcept { return r.Right < r.Left ? NullRectD : r; }
};

// Appends pts, storing a point equal to the last one of path once.
void JoinPoints(TPathD& path, std::span<const TPointD> pts) {
  // The check for a shared point looks at the seam alone; repeated points within pts are kept. pts
  // must not view path itself, since the insert may move path's memory.
  if (pts.empty()) return;
  std::size_t from = 0;
  if (!path.empty() && path.back() == pts.front()) from = 1;
  path.insert(path.end(), pts.begin() + static_cast<std::ptrdiff_t>(from), pts.end());
}

// Gives the absolute, upper-case command letter; LetterDef makes the relative form from it.
char SegLetter(TSvgPathSegType segType) noexcept {
  switch (segType) {
    case TSvgPathSegType::stMove: return 'M';
    case TSvgPathSegType::stLine: return 'L';
    case TSvgPathSegType::stHorz: return 'H';
    case TSvgPathSegType::stVert: return 'V';
    case TSvgPathSegType::stArc: return 'A';
    case TSvgPathSegType::stQBezier: return 'Q';
    case TSvgPathSegType::stCBezier: return 'C';
    case TSvgPathSegType::stQSpline: return 'T';
    case TSvgPathSegType::stCSpline: return 'S';
    case TSvgPathSegType::stClose: return 'Z';
    case TSvgPathSegType::stUnknown: break;
  }
  return '?';
}

std::string LetterDef(TSvgPathSegType segType, bool relative) {
  const char letter = SegLetter(segType);
  // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case one: 'L' (0x4C) becomes
  // 'l' (0x6C). '?' has that bit already and stays as it is.
  return {relative ? static_cast<char>(letter | 0x20) : letter, ' '};
}

}  // namespace

// ---- TSvgPathSeg ---------------------------------------------------------------

void TSvgPathSegDelete::operator()(TSvgPathSeg* seg) const noexcept {
  if (seg == nullptr) return;
  // The flag records how AddSegment obtained the memory. Deleting a segment that lies in the store
  // would hand the heap a block it did not give out, so there the destructor alone is run.
  if (seg->fInStore) {
    std::destroy_at(seg);  // the store frees the memory
  } else {
    std::default_delete<TSvgPathSeg>()(seg);
  }
}

// The control points use the same memory resource as the segment, or the default one without a
// parent. extend is the number of points in one repetition of the command, with 0 for segments
// that cannot be extended.
TSvgPathSeg::TSvgPathSeg(TSvgSubPath* parent, int idx, const TPointD& firstPt,
                         TSvgPathSegType segType, int extend)
    : fParent(parent),
      fFirstPt(firstPt),
      fCtrlPts(parent != nullptr ? parent->SegResource() : std::pmr::get_default_resource()),
      fIdx(idx),
      fExtend(extend),
      fSegType(segType) {}

// Must follow each edit of the points. It drops this segment's flattened points and moves the
// sub-path's generation on, which makes the control points cached by T segments stale.
void TSvgPathSeg::Changed() noexcept {
  fFlatPath.reset();
  if (fParent != nullptr) ++fParent->fGeneration;
}

// Relies on fIdx being the segment's position in its sub-path. An index equal to Count() is
// accepted, because a segment under construction is not in the list yet but its predecessor is.
TSvgPathSeg* TSvgPathSeg::PrevSeg() const noexcept {
  if (fParent == nullptr || fIdx <= 0 || fIdx > fParent->Count()) return nullptr;
  return fParent->fSegs[static_cast<std::size_t>(fIdx - 1)].get();
}

// The returned reference refers to the cache and is good until the next change of the segment.
// Straight segments flatten alike at any scale, so a fixed 1 will do here.
const TPathD& TSvgPathSeg::GetFlattenedPath() {
  if (!fFlatPath) fFlatPath = std::make_unique<TPathD>(FlattenAt(1));
  return *fFlatPath;
}

// Scales about the origin; the start point is stored apart from the control points and has to be
// scaled along with them.
void TSvgPathSeg::Scale(double value) {
  fFirstPt = fFirstPt * value;
  for (TPointD& pt : fCtrlPts) pt = pt * value;
  Changed();
}

void TSvgPathSeg::SetCtrlPts(TPathD pts) {
  fCtrlPts.assign(pts.begin(), pts.end());
  Changed();
}

// Bounds of the start point and all control points, which for curves can be larger than the curve
// itself.
TRectD TSvgPathSeg::GetCtrlBounds() const {
  TBoundsAcc acc;
  acc.Add(fFirstPt);
  acc.Add(fCtrlPts);
  return acc.Result();
}

// Fits segments whose points are all on the path; curves with off-path control points override it
// to pick out the end points.
TPathD TSvgPathSeg::GetOnPathCtrlPts() const { return TPathD(fCtrlPts.begin(), fCtrlPts.end()); }

void TSvgPathSeg::Offset(double dx, double dy) {
  fFirstPt = {fFirstPt.X + dx, fFirstPt.Y + dy};
  for (TPointD& pt : fCtrlPts) pt = {pt.X + dx, pt.Y + dy};
  Changed();
}

// Accepts whole repetitions and otherwise changes nothing. With fExtend 2, four points are added
// as two repetitions, while three points are refused.
bool TSvgPathSeg::ExtendSeg(std::span<const TPointD> pts) {
  if (fExtend <= 0 || pts.empty() || pts.size() % static_cast<std::size_t>(fExtend) != 0) {
    return false;
  }
  fCtrlPts.insert(fCtrlPts.end(), pts.begin(), pts.end());
  Changed();
  return true;
}

// Undoes the path's offset first and its scale second, the reverse of how they were applied. With
// value 30, offset 10 and scale 2 the result is 10; relative to a base of 20 it is 10 - 5 = 5. The
// offset cancels out in relative output.
std::string TSvgPathSeg::CoordDef(double value, double base, bool relative, bool isX,
                                  int decimalPrec) const {
  double scale = Owner() != nullptr ? Owner()->Scale() : 1;
  if (scale == 0) scale = 1;
  const TPointD offs = fParent != nullptr ? fParent->PathOffset() : NullPointD;
  const double o = isX ? offs.X : offs.Y;
  double v = (value - o) / scale;
  if (relative) v -= (base - o) / scale;
  return FormatCoord(v, decimalPrec);
}

std::string TSvgPathSeg::PointDef(const TPointD& pt, const TPointD& base, bool relative,
                                  int decimalPrec) const {
  return CoordDef(pt.X, base.X, relative, true, decimalPrec) + ',' +
         CoordDef(pt.Y, base.Y, relative, false, decimalPrec) + ' ';
}

// Points in groups of fExtend; relative output takes each group relative to
// the end point of the group before (the current point of SVG).
std::string TSvgPathSeg::GetStringDef(bool relative, int decimalPrec) const {
  // For a quadratic from 0,0 with points 5,10 10,0 15,10 20,0, relative output is "q 5,10 10,0
  // 5,10 10,0 ": the second pair is measured from 10,0, the end of the first.
  std::string result = LetterDef(fSegType, relative);
  const std::size_t group = fExtend > 0 ? static_cast<std::size_t>(fExtend) : 1;
  TPointD base = fFirstPt;
  for (std::size_t i = 0; i < fCtrlPts.size(); ++i) {
    result += PointDef(fCtrlPts[i], base, relative, decimalPrec);
    // The base moves at the end of a group and not at each point, since control points are
    // relative to the same current point as the end point of their group.
    if ((i + 1) % group == 0) base = fCtrlPts[i];
  }
  return result;
}

// ---- Straight segments -----------------------------------------------------------

TPathD TSvgStraightSeg::FlattenAt(double) const {
  // The flattened form is the start point followed by the control points; the scale plays no part.
  TPathD flat;
  flat.reserve(fCtrlPts.size() + 1);
  flat.push_back(fFirstPt);
  flat.insert(flat.end(), fCtrlPts.begin(), fCtrlPts.end());
  return flat;
}

TSvgLSegment::TSvgLSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgStraightSeg(parent, idx, firstPt, TSvgPathSegType::stLine, 1) {}

TSvgHSegment::TSvgHSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgStraightSeg(parent, idx, firstPt, TSvgPathSegType::stHorz, 1) {}

// Writes the x values alone. In relative form each is measured from the one before, so 10 and 15
// from a start at 0 give "h 10 5 ".
std::string TSvgHSegment::GetStringDef(bool relative, int decimalPrec) const {
  std::string result = LetterDef(fSegType, relative);
  double base = fFirstPt.X;
  for (const TPointD& pt : fCtrlPts) {
    result += CoordDef(pt.X, base, relative, true, decimalPrec) + ' ';
    base = pt.X;
  }
  return result;
}

TSvgVSegment::TSvgVSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgStraightSeg(parent, idx, firstPt, TSvgPathSegType::stVert, 1) {}

// The vertical counterpart of the H output: y values alone, with the base moving after each one.
std::string TSvgVSegment::GetStringDef(bool relative, int decimalPrec) const {
  std::string result = LetterDef(fSegType, relative);
  double base = fFirstPt.Y;
  for (const TPointD& pt : fCtrlPts) {
    result += CoordDef(pt.Y, base, relative, false, decimalPrec) + ' ';
    base = pt.Y;
  }
  return result;
}

// Its single control point is the sub-path's first point, set by AddZSeg. The text form leaves it
// out, because Z implies it.
TSvgZSegment::TSvgZSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgStraightSeg(parent, idx, firstPt, TSvgPathSegType::stClose, 0) {}

std::string TSvgZSegment::GetStringDef(bool relative, int) const {
  return LetterDef(fSegType, relative);
}

// A closing segment has exactly one target, so it takes no further points.
bool TSvgZSegment::ExtendSeg(std::span<const TPointD>) { return false; }

// ---- Curved segments -----------------------------------------------------------

const TPathD& TSvgCurvedSeg::GetFlattenedPath() {
  // Refine, never coarsen: a finer scale asked of the sub-path drops the cache.
  if (fParent != nullptr && pendingScale < fParent->PendingScale()) {
    pendingScale = fParent->PendingScale();
    ClearFlatPath();
  }
  // Uses the segment's own scale, which was raised above if the sub-path has been asked for a
  // finer one since.
  if (!fFlatPath) fFlatPath = std::make_unique<TPathD>(FlattenAt(pendingScale));
  return *fFlatPath;
}

// The second to last point is the control point nearest the end in Q, C and S segments alike. The
// next T or S segment uses it for its reflection; without two points the start point stands in.
TPointD TSvgCurvedSeg::GetLastCtrlPt() const {
  const std::size_t n = fCtrlPts.size();
  return n >= 2 ? fCtrlPts[n - 2] : fFirstPt;
}

// The allowed deviation from the true curve, a quarter unit at scale 1 and 0.0625 at scale 4. A
// zero, negative or NaN scale counts as 1, which also avoids a division by zero.
double TSvgCurvedSeg::ToleranceAt(double scale) noexcept { return 0.25 / (scale > 0 ? scale : 1); }

TSvgQSegment::TSvgQSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgCurvedSeg(parent, idx, firstPt, TSvgPathSegType::stQBezier, 2) {}

TPathD TSvgQSegment::FlattenAt(double scale) const {
  // Clearing the lowest bit rounds down to whole pairs, so five points are used as four and an
  // incomplete repetition is not drawn.
  const std::size_t n = fCtrlPts.size() & ~std::size_t{1};
  if (n < 2) return {};
  return FlattenQuadBezier(fFirstPt, std::span<const TPointD>(fCtrlPts.data(), n), ToleranceAt(scale));
}

TPathD TSvgQSegment::GetOnPathCtrlPts() const {
  TPathD result;
  // Points come as control, end, control, end, so the end points sit at the odd indexes.
  for (std::size_t i = 1; i < fCtrlPts.size(); i += 2) result.push_back(fCtrlPts[i]);
  return result;
}

TSvgCSegment::TSvgCSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgCurvedSeg(parent, idx, firstPt, TSvgPathSegType::stCBezier, 3) {}

TPathD TSvgCSegment::FlattenAt(double scale) const {
  // Rounds down to whole triples by integer division: seven points give 7 / 3 * 3 = 6.
  const std::size_t n = fCtrlPts.size() / 3 * 3;
  if (n < 3) return {};
  return FlattenCubicBezier(fFirstPt, std::span<const TPointD>(fCtrlPts.data(), n), ToleranceAt(scale));
}

TPathD TSvgCSegment::GetOnPathCtrlPts() const {
  TPathD result;
  // The third point of each triple is the end point; the two before it are control points.
  for (std::size_t i = 2; i < fCtrlPts.size(); i += 3) result.push_back(fCtrlPts[i]);
  return result;
}

TSvgTSegment::TSvgTSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgCurvedSeg(parent, idx, firstPt, TSvgPathSegType::stQSpline, 1) {}

// Returns the neighbour's control point unreflected. Only a quadratic neighbour counts; after any
// other segment the start point is used, and reflecting that about itself leaves it in place.
TPointD TSvgTSegment::PrevCtrlPt() const {
  const TSvgPathSeg* prev = PrevSeg();
  if (prev == nullptr) return fFirstPt;
  if (prev->SegType() == TSvgPathSegType::stQBezier ||
      prev->SegType() == TSvgPathSegType::stQSpline) {
    return static_cast<const TSvgCurvedSeg*>(prev)->GetLastCtrlPt();
  }
  return fFirstPt;
}

// The control point of the last repetition: the first is prevCtrl reflected
// about the start point, each further one the one before reflected about the
// end point before it. A run of T segments is resolved in one forward pass
// (no recursion) and the results are cached.
TPointD TSvgTSegment::GetLastCtrlPt() const {
  // Generation 0 means there is nothing to check a cached value against, so the point is then
  // computed anew on each call.
  const std::uint64_t gen = fParent != nullptr ? fParent->fGeneration : 0;
  if (gen != 0 && fLastCtrlGen == gen) return fLastCtrlPt;

  // Collects T segments from this one backwards, until one has a valid cached value or the segment
  // before it is not a T. The last entry is therefore the earliest segment, and its input no
  // longer depends on an unresolved T.
  std::vector<const TSvgTSegment*> run{this};
  TPointD prevCtrl = fFirstPt;
  for (;;) {
    const TSvgTSegment* t = run.back();
    const TSvgPathSeg* prev = t->PrevSeg();
    if (prev != nullptr && prev->SegType() == TSvgPathSegType::stQSpline) {
      const auto* pt = static_cast<const TSvgTSegment*>(prev);
      // An earlier T that is already resolved ends the walk, so asking the segments of a long run
      // in order costs one step each.
      if (gen != 0 && pt->fLastCtrlGen == gen) {
        prevCtrl = pt->fLastCtrlPt;
        break;
      }
      run.push_back(pt);
      continue;
    }
    if (prev != nullptr && prev->SegType() == TSvgPathSegType::stQBezier) {
      prevCtrl = static_cast<const TSvgCurvedSeg*>(prev)->GetLastCtrlPt();
    } else {
      prevCtrl = t->fFirstPt;
    }
    break;
  }
  // Goes from the earliest segment to this one, because each result is the input of the next.
  for (auto it = run.rbegin(); it != run.rend(); ++it) {
    const TSvgTSegment* t = *it;
    TPointD ctrl = prevCtrl;
    if (!t->fCtrlPts.empty()) {
      // With prevCtrl 5,10 and start 10,0 the first control point is 15,-10. If the end points are
      // 20,0 and 30,0, the loop reflects once more, about 20,0, and gives 25,10. The last end
      // point is left out because the next segment does that reflection about its own start. A
      // segment without points passes prevCtrl on unchanged.
      ctrl = ReflectPoint(prevCtrl, t->fFirstPt);
      for (std::size_t i = 0; i + 1 < t->fCtrlPts.size(); ++i) {
        ctrl = ReflectPoint(ctrl, t->fCtrlPts[i]);
      }
    }
    // Stores the result in every segment of the run and not just in this one, although the method
    // is const.
    t->fLastCtrlPt = ctrl;
    t->fLastCtrlGen = gen;
    prevCtrl = ctrl;
  }
  return fLastCtrlPt;
}

TPathD TSvgTSegment::FlattenAt(double scale) const {
  if (fCtrlPts.empty()) return {};
  return FlattenQuadSpline(PrevCtrlPt(), fFirstPt, fCtrlPts, ToleranceAt(scale));
}

TSvgSSegment::TSvgSSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgCurvedSeg(parent, idx, firstPt, TSvgPathSegType::stCSpline, 2) {}

// Takes the control point from a preceding C or S; after anything else, quadratics included, the
// start point is used. S segments carry their last control point among their own points, so this
// needs no walk back through a run.
TPointD TSvgSSegment::PrevCtrlPt() const {
  const TSvgPathSeg* prev = PrevSeg();
  if (prev == nullptr) return fFirstPt;
  if (prev->SegType() == TSvgPathSegType::stCBezier ||
      prev->SegType() == TSvgPathSegType::stCSpline) {
    return static_cast<const TSvgCurvedSeg*>(prev)->GetLastCtrlPt();
  }
  return fFirstPt;
}

TPathD TSvgSSegment::FlattenAt(double scale) const {
  const std::size_t n = fCtrlPts.size() & ~std::size_t{1};
  if (n < 2) return {};
  return FlattenCubicSpline(PrevCtrlPt(), fFirstPt, std::span<const TPointD>(fCtrlPts.data(), n),
                            ToleranceAt(scale));
}

TPathD TSvgSSegment::GetOnPathCtrlPts() const {
  TPathD result;
  for (std::size_t i = 1; i < fCtrlPts.size(); i += 2) result.push_back(fCtrlPts[i]);
  return result;
}

// ---- Arcs ----------------------------------------------------------------------

TSvgASegment::TSvgASegment(TSvgSubPath* parent, int idx, const TPointD& firstPt)
    : TSvgCurvedSeg(parent, idx, firstPt, TSvgPathSegType::stArc, 0) {
  // A degenerate arc of no extent, until SetArcInfo or SetCtrlPts supplies the real values.
  fArcInfo.startPos = firstPt;
  fArcInfo.endPos = firstPt;
}

// fFirstPt is a copy of the arc's start, and the control points are derived from the arc info;
// both must be brought into line whenever the info changes.
void TSvgASegment::SetArcInfo(const TArcInfo& arcInfo) {
  fArcInfo = arcInfo;
  fFirstPt = arcInfo.startPos;
  UpdateCtrlPts();
}

// The side handles: of left/right and top/bottom, the midpoint farther from
// the (unrotated) start point; the choice only flips on a clear difference,
// so that handles do not jump while an arc is edited.
void TSvgASegment::UpdateCtrlPts() {
  const TRectD& rec = fArcInfo.rec;
  const TPointD c = rec.MidPoint();
  const bool rotated = fArcInfo.rectAngle != 0;
  double sinA = 0, cosA = 1;
  if (rotated) SinCosOf(fArcInfo.rectAngle, sinA, cosA);
  TPointD sp = fArcInfo.startPos;
  // The negated sine turns the start point back into the ellipse's own axes, where the four side
  // midpoints are easy to state. The chosen handles are rotated forward again below.
  if (rotated) RotatePoint(sp, c, -sinA, cosA);
  const TPointD left{rec.Left, c.Y};
  const TPointD right{rec.Right, c.Y};
  const TPointD top{c.X, rec.Top};
  const TPointD bottom{c.X, rec.Bottom};
  const double dl = DistSqrd(sp, left);
  const double dr = DistSqrd(sp, right);
  // For a box from -10,-10 to 10,10 and a start at 10,0, left is at squared distance 400 and right
  // at 0, so left is chosen. Top and bottom are both at 200, so the earlier choice between them
  // stays.
  if (std::fabs(dl - dr) > 0.01) fRectLeft = dl > dr;
  const double dt = DistSqrd(sp, top);
  const double db = DistSqrd(sp, bottom);
  if (std::fabs(dt - db) > 0.01) fRectTop = dt > db;
  TPointD side = fRectLeft ? left : right;
  TPointD topBottom = fRectTop ? top : bottom;
  if (rotated) {
    RotatePoint(side, c, sinA, cosA);
    RotatePoint(topBottom, c, sinA, cosA);
  }
  // The order is the one SetCtrlPts reads back. With the end point last, the arc ends where the
  // next segment starts.
  fCtrlPts.assign({fArcInfo.startPos, side, c, topBottom, fArcInfo.endPos});
  Changed();
}

double TSvgASegment::GetStartAngle() const noexcept {
  return RotatedEllipseParamAngle(fArcInfo.rec, fArcInfo.startPos, fArcInfo.rectAngle);
}

double TSvgASegment::GetEndAngle() const noexcept {
  return RotatedEllipseParamAngle(fArcInfo.rec, fArcInfo.endPos, fArcInfo.rectAngle);
}

// Start and end stay put, so the arc now covers the other part of the ellipse. The handles do not
// depend on the direction and need no update.
void TSvgASegment::ReverseArc() {
  fArcInfo.sweepClockW = !fArcInfo.sweepClockW;
  Changed();
}

TPathD TSvgASegment::FlattenAt(double scale) const {
  const double a1 = GetStartAngle();
  const double a2 = GetEndAngle();
  const TRectD& rec = fArcInfo.rec;
  // ArcPath is used in one direction only: a counter-clockwise arc is traced from its end to its
  // start and then reversed.
  TPathD flat = fArcInfo.sweepClockW ? ArcPath(rec, a1, a2, scale) : ReversePath(ArcPath(rec, a2, a1, scale));
  if (flat.empty()) return flat;
  if (fArcInfo.rectAngle != 0) flat = RotatePath(flat, rec.MidPoint(), fArcInfo.rectAngle);
  // The ends are the exact start and end points, so that neighbours join
  // without a near-duplicate point.
  flat.front() = fArcInfo.startPos;
  flat.back() = fArcInfo.endPos;
  return flat;
}

// Scales the arc info and derives the handles from it; scaling the handles alone would leave the
// rectangle that FlattenAt draws from behind.
void TSvgASegment::Scale(double value) {
  fArcInfo.rec = ScaleRect(fArcInfo.rec, value);
  fArcInfo.rec.Normalize();  // a negative factor turns the arc by 180 degrees
  fArcInfo.startPos = fArcInfo.startPos * value;
  fArcInfo.endPos = fArcInfo.endPos * value;
  fFirstPt = fArcInfo.startPos;
  UpdateCtrlPts();
}

// As with Scale, the arc info is what moves, and the handles are rebuilt from it.
void TSvgASegment::Offset(double dx, double dy) {
  fArcInfo.rec = OffsetRect(fArcInfo.rec, dx, dy);
  fArcInfo.startPos = {fArcInfo.startPos.X + dx, fArcInfo.startPos.Y + dy};
  fArcInfo.endPos = {fArcInfo.endPos.X + dx, fArcInfo.endPos.Y + dy};
  fFirstPt = fArcInfo.startPos;
  UpdateCtrlPts();
}

// The five handles: start, side, centre, top or bottom, end.
void TSvgASegment::SetCtrlPts(TPathD pts) {
  // Any other number of points leaves the arc as it is.
  if (pts.size() != 5) return;
  const TPointD c = pts[2];
  // The side and top or bottom handles count by their distance from the centre, which gives the
  // two radii. The side handle's direction also gives the rotation.
  const double rx = std::sqrt(DistSqrd(pts[1], c));
  const double ry = std::sqrt(DistSqrd(pts[3], c));
  // The left handle points against the ellipse's x axis, so half a turn is taken off: on an
  // unrotated ellipse it lies at pi, which gives 0. This depends on fRectLeft still telling which
  // side the handle was placed on.
  double angle = LineAngle(c, pts[1]) - (fRectLeft ? std::numbers::pi : 0);
  NormalizeAngle(angle, 0);
  fArcInfo.rec = {c.X - rx, c.Y - ry, c.X + rx, c.Y + ry};
  fArcInfo.rectAngle = angle;
  fArcInfo.startPos = pts[0];
  fArcInfo.endPos = pts[4];
  fFirstPt = pts[0];
  // The handles are computed again from the new arc info, so their stored positions may differ
  // from the ones passed in. The sweep direction is kept.
  UpdateCtrlPts();
}

bool TSvgASegment::ExtendSeg(std::span<const TPointD>) { return false; }

// "A rx,ry rotation large-arc,sweep x,y "
std::string TSvgASegment::GetStringDef(bool relative, int decimalPrec) const {
  double scale = Owner() != nullptr ? Owner()->Scale() : 1;
  if (scale == 0) scale = 1;
  // The angle covered in the drawing direction. Clockwise from 350 to 10 degrees gives -340, and
  // adding a full turn makes 20, so the large-arc flag is 0.
  double sweep = fArcInfo.sweepClockW ? GetEndAngle() - GetStartAngle()
                                      : GetStartAngle() - GetEndAngle();
  if (sweep < 0) sweep += 2 * std::numbers::pi;
  const bool largeArc = sweep > std::numbers::pi;
  std::string result = LetterDef(fSegType, relative);
  // Radii are lengths, so the scale is taken out of them but not the offset.
  result += FormatCoord(fArcInfo.rec.Width() / 2 / scale, decimalPrec) + ',' +
            FormatCoord(fArcInfo.rec.Height() / 2 / scale, decimalPrec) + ' ';
  result += FormatCoord(fArcInfo.rectAngle * 180 / std::numbers::pi, decimalPrec) + ' ';
  result += largeArc ? "1," : "0,";
  result += fArcInfo.sweepClockW ? "1 " : "0 ";
  result += PointDef(fArcInfo.endPos, fFirstPt, relative, decimalPrec);
  return result;
}

// ---- TSvgSubPath ---------------------------------------------------------------

TSvgSubPath::TSvgSubPath(TSvgPath* parent, int segsCapacity) : fParent(parent) {
  if (segsCapacity > 0) fSegs.reserve(static_cast<std::size_t>(segsCapacity));
}

// Creates the store on first use, for paths built by hand; Parse sets up a larger one beforehand.
// A sub-path without a parent uses the default resource.
std::pmr::memory_resource* TSvgSubPath::SegResource() {
  if (fParent == nullptr) return std::pmr::get_default_resource();
  if (!fParent->fSegStore) fParent->fSegStore.emplace(kMinSegStoreBlock);
  return &*fParent->fSegStore;
}

TSvgPathSeg* TSvgSubPath::Seg(int index) const {
  if (index < 0 || index >= Count()) throw EEngineError("TSvgSubPath.GetSeg range error");
  return fSegs[static_cast<std::size_t>(index)].get();
}

// Creates a segment at the end of the list, in the path's store or on the heap if there is no
// path. Count() is read before the insertion, so the index passed on equals the final position,
// which PrevSeg depends on.
template <class TSeg>
TSeg* TSvgSubPath::AddSegment(const TPointD& startPt) {
  PSvgPathSeg owner;
  TSeg* seg = nullptr;
  if (fParent != nullptr) {
    void* memory = SegResource()->allocate(sizeof(TSeg), alignof(TSeg));
    seg = std::construct_at(static_cast<TSeg*>(memory), this, Count(), startPt);
    // Has to be set before owner takes the segment, as the deleter decides by it how to dispose of
    // the object.
    seg->fInStore = true;
  } else {
    seg = std::make_unique<TSeg>(this, Count(), startPt).release();
  }
  // Ownership is taken before the list grows, so a failing push_back still disposes of the
  // segment.
  owner.reset(seg);
  // A new curve starts at the finest scale already asked of the sub-path, so it matches its
  // neighbours.
  if constexpr (std::is_base_of_v<TSvgCurvedSeg, TSeg>) seg->pendingScale = fPendingScale;
  fSegs.push_back(std::move(owner));
  return seg;
}

TSvgASegment* TSvgSubPath::AddASeg(const TPointD& startPt, const TPointD& endPt,
                                   const TRectD& rect, double angle, bool isClockwise) {
  TSvgASegment* seg = AddSegment<TSvgASegment>(startPt);
  seg->SetArcInfo(TArcInfo{rect, startPt, endPt, angle, isClockwise});
  return seg;
}

namespace {

// Sets the points and hands back the concrete pointer type, which lets the Add methods below be
// single expressions.
template <class TSeg>
TSeg* WithPoints(TSeg* seg, TPathD&& pts) {
  static_cast<TSvgPathSeg*>(seg)->SetCtrlPts(std::move(pts));
  return seg;
}

}  // namespace

TSvgCSegment* TSvgSubPath::AddCSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgCSegment>(startPt), std::move(pts));
}
TSvgHSegment* TSvgSubPath::AddHSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgHSegment>(startPt), std::move(pts));
}
TSvgLSegment* TSvgSubPath::AddLSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgLSegment>(startPt), std::move(pts));
}
TSvgQSegment* TSvgSubPath::AddQSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgQSegment>(startPt), std::move(pts));
}
TSvgSSegment* TSvgSubPath::AddSSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgSSegment>(startPt), std::move(pts));
}
TSvgTSegment* TSvgSubPath::AddTSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgTSegment>(startPt), std::move(pts));
}
TSvgVSegment* TSvgSubPath::AddVSeg(const TPointD& startPt, TPathD pts) {
  return WithPoints(AddSegment<TSvgVSegment>(startPt), std::move(pts));
}

// endPt is where drawing stopped and becomes the segment's start; firstPt is where the closing
// line leads.
TSvgZSegment* TSvgSubPath::AddZSeg(const TPointD& endPt, const TPointD& firstPt) {
  TSvgZSegment* seg = WithPoints(AddSegment<TSvgZSegment>(endPt), TPathD{firstPt});
  isClosed = true;
  return seg;
}

// Picks the class by type, with the points in the layout that class stores. Move and unknown types
// throw before anything is added, as does an arc without exactly five handles.
TSvgPathSeg* TSvgSubPath::AddSeg(TSvgPathSegType segType, const TPointD& startPt, TPathD pts) {
  switch (segType) {
    case TSvgPathSegType::stLine: return AddLSeg(startPt, std::move(pts));
    case TSvgPathSegType::stHorz: return AddHSeg(startPt, std::move(pts));
    case TSvgPathSegType::stVert: return AddVSeg(startPt, std::move(pts));
    case TSvgPathSegType::stQBezier: return AddQSeg(startPt, std::move(pts));
    case TSvgPathSegType::stCBezier: return AddCSeg(startPt, std::move(pts));
    case TSvgPathSegType::stQSpline: return AddTSeg(startPt, std::move(pts));
    case TSvgPathSegType::stCSpline: return AddSSeg(startPt, std::move(pts));
    case TSvgPathSegType::stClose:
      // Without a point given, the line goes back to the sub-path's first point, or to the null
      // point if the sub-path is empty.
      return AddZSeg(startPt, pts.empty() ? GetFirstPt() : pts.front());
    case TSvgPathSegType::stArc:
      if (pts.size() == 5) {
        TSvgASegment* seg = AddSegment<TSvgASegment>(startPt);
        seg->SetCtrlPts(std::move(pts));
        return seg;
      }
      break;
    case TSvgPathSegType::stUnknown:
    case TSvgPathSegType::stMove: break;
  }
  throw EEngineError("TSvgSubPath.AddSeg error");
}

// The parser's way in: the points are copied from the caller's buffer at their exact number, so
// that buffer can be reused. Arcs and closing segments are refused, as they are built from other
// data.
TSvgPathSeg* TSvgSubPath::AddSegPoints(TSvgPathSegType segType, const TPointD& startPt,
                                       std::span<const TPointD> pts) {
  TSvgPathSeg* seg = nullptr;
  switch (segType) {
    case TSvgPathSegType::stLine: seg = AddSegment<TSvgLSegment>(startPt); break;
    case TSvgPathSegType::stHorz: seg = AddSegment<TSvgHSegment>(startPt); break;
    case TSvgPathSegType::stVert: seg = AddSegment<TSvgVSegment>(startPt); break;
    case TSvgPathSegType::stQBezier: seg = AddSegment<TSvgQSegment>(startPt); break;
    case TSvgPathSegType::stCBezier: seg = AddSegment<TSvgCSegment>(startPt); break;
    case TSvgPathSegType::stQSpline: seg = AddSegment<TSvgTSegment>(startPt); break;
    case TSvgPathSegType::stCSpline: seg = AddSegment<TSvgSSegment>(startPt); break;
    default: throw EEngineError("TSvgSubPath.AddSeg error");
  }
  seg->fCtrlPts.assign(pts.begin(), pts.end());
  seg->Changed();
  return seg;
}

TPathD TSvgSubPath::GetFlattenedPath(double pendingScale) {
  return GetFlattenedPath(pendingScale, std::numeric_limits<std::size_t>::max());
}

TPathD TSvgSubPath::GetFlattenedPath(double pendingScale, std::size_t maxPoints) {
  if (pendingScale <= 0) pendingScale = 1;
  // The scale kept here only grows, until Clear. After a request at 4, one at 2 still returns the
  // finer points.
  if (pendingScale > fPendingScale) fPendingScale = pendingScale;
  std::size_t total = 0;
  std::size_t flattened = 0;  // segments within the budget
  // The budget is checked before a segment and not within it, so the total can overshoot. With a
  // limit of 100 and segments of 40, 80 and 50 points, the first two are flattened (120) and the
  // third becomes a straight line to its end.
  for (; flattened < fSegs.size() && total < maxPoints; ++flattened) {
    total += fSegs[flattened]->GetFlattenedPath().size();
  }
  TPathD result;
  result.reserve(total + (fSegs.size() - flattened));
  for (std::size_t i = 0; i < fSegs.size(); ++i) {
    if (i < flattened) {
      // Served from the cache that the counting loop has just filled.
      JoinPoints(result, fSegs[i]->GetFlattenedPath());
    } else {
      // Needed when nothing came before, as with a budget of 0; otherwise the line would lack its
      // start point.
      if (result.empty()) result.push_back(fSegs[i]->FirstPt());
      JoinPoints(result, TPathD{fSegs[i]->LastPt()});
    }
  }
  return result;
}

// The const counterpart of GetFlattenedPath: it flattens at exactly the given scale and neither
// uses nor fills the flattened caches or the pending scale. The point budget works the same way.
TPathD TSvgSubPath::FlattenedAt(double scale, std::size_t maxPoints) const {
  if (scale <= 0) scale = 1;
  TPathD result;
  std::size_t total = 0;
  for (const auto& seg : fSegs) {
    if (total < maxPoints) {
      const TPathD flat = seg->FlattenAt(scale);
      total += flat.size();
      JoinPoints(result, flat);
    } else {
      if (result.empty()) result.push_back(seg->FirstPt());
      JoinPoints(result, TPathD{seg->LastPt()});
    }
  }
  return result;
}

// Called for its side effect: each T segment stores its last control point. Later const flattening
// then finds these values and does not have to write them, as long as the sub-path is not changed
// in between.
void TSvgSubPath::PrepareForDrawing() const {
  for (const auto& seg : fSegs) {
    if (seg->SegType() == TSvgPathSegType::stQSpline) static_cast<const TSvgCurvedSeg&>(*seg).GetLastCtrlPt();
  }
}

// Markers go on the vertices a reader of the path data sees: end points of
// lines and curves, and of an arc its end point only (its centre and side
// handles are not on the path).
TPathD TSvgSubPath::GetSimplePath() const {
  TPathD result;
  if (fSegs.empty()) return result;
  result.push_back(GetFirstPt());
  for (const auto& seg : fSegs) {
    if (seg->SegType() == TSvgPathSegType::stArc) {
      JoinPoints(result, TPathD{seg->LastPt()});
    } else {
      JoinPoints(result, seg->GetOnPathCtrlPts());
    }
  }
  return result;
}

// Measures the flattened points, so the result is as exact as the flattening tolerance. It fills
// the segments' caches, which is why it is not const.
TRectD TSvgSubPath::GetBounds() {
  if (fPendingScale <= 0) fPendingScale = 1;  // not flattened yet: as at scale 1
  TBoundsAcc acc;
  for (const auto& seg : fSegs) acc.Add(seg->GetFlattenedPath());
  return acc.Result();
}

TPointD TSvgSubPath::GetFirstPt() const noexcept {
  return fSegs.empty() ? NullPointD : fSegs.front()->FirstPt();
}

TPointD TSvgSubPath::GetLastPt() const noexcept {
  return fSegs.empty() ? NullPointD : fSegs.back()->LastPt();
}

TSvgPathSeg* TSvgSubPath::GetLastSeg() const noexcept {
  return fSegs.empty() ? nullptr : fSegs.back().get();
}

bool TSvgSubPath::DeleteLastSeg() {
  if (fSegs.empty()) return false;
  fSegs.pop_back();
  // Looks through the remaining segments instead of just clearing the flag, since another closing
  // segment may still be among them.
  isClosed = std::any_of(fSegs.begin(), fSegs.end(), [](const auto& seg) {
    return seg->SegType() == TSvgPathSegType::stClose;
  });
  ++fGeneration;
  return true;
}

// The running total is what CoordDef and MoveDef subtract: a point at 15 moved by 10 is stored as
// 25 and still written as 15.
void TSvgSubPath::Offset(double dx, double dy) {
  fPathOffset = {fPathOffset.X + dx, fPathOffset.Y + dy};
  for (const auto& seg : fSegs) seg->Offset(dx, dy);
}

void TSvgSubPath::Scale(double value) {
  // The offset grows with the points, so it can still be subtracted exactly: (p + o) * s - o * s =
  // p * s. The owning path's scale is not touched here; ScaleAndOffset keeps that in step.
  fPathOffset = fPathOffset * value;
  for (const auto& seg : fSegs) seg->Scale(value);
}

void TSvgSubPath::Clear() {
  fSegs.clear();
  isClosed = false;
  fPendingScale = 0;
  fPathOffset = NullPointD;
  ++fGeneration;
}

// Releases spare capacity of the segment list; meant for when no more segments are to follow.
void TSvgSubPath::TrimStorage() { fSegs.shrink_to_fit(); }

std::string TSvgSubPath::MoveDef(bool relative, int decimalPrec, const TPointD& base) const {
  double scale = fParent != nullptr ? fParent->Scale() : 1;
  if (scale == 0) scale = 1;
  const TPointD pt = GetFirstPt();
  // Absolute output subtracts the offset, relative output the current point given in base. A first
  // point of 30 with offset 10 and scale 2 is written as 10 in absolute form.
  const TPointD b = relative ? base : fPathOffset;
  return std::string(relative ? "m " : "M ") +
         FormatCoord((pt.X - b.X) / scale, decimalPrec) + ',' +
         FormatCoord((pt.Y - b.Y) / scale, decimalPrec) + ' ';
}

std::string TSvgSubPath::GetMoveStrDef(bool relative, int decimalPrec) const {
  // The current point before this sub-path: the end of the one before.
  TPointD base = fPathOffset;
  // The search starts at 1 because the first sub-path has none before it. It keeps the offset as
  // its base, so its relative move has the same numbers as the absolute one.
  if (fParent != nullptr) {
    for (int i = 1; i < fParent->Count(); ++i) {
      if (fParent->GetPath(i) == this) {
        base = fParent->GetPath(i - 1)->GetLastPt();
        break;
      }
    }
  }
  return MoveDef(relative, decimalPrec, base);
}

std::string TSvgSubPath::GetStringDef(bool relative, int decimalPrec) const {
  std::string result = GetMoveStrDef(relative, decimalPrec);
  for (const auto& seg : fSegs) result += seg->GetStringDef(relative, decimalPrec);
  return result;
}

// ---- TSvgPath --------------------------------------------------------------------

void TSvgPath::Clear() {
  // The order matters: destroying the segments touches objects that lie in the store, so the store
  // may go only after them.
  fSubPaths.clear();
  fSegStore.reset();
  fPathScale = 1;
  fPathOffs = NullPointD;
}

// Sub-paths are allocated one by one, so the returned pointer stays valid while further ones are
// added. The path remains the owner.
TSvgSubPath* TSvgPath::AddPath(int segsCapacity) {
  fSubPaths.push_back(std::make_unique<TSvgSubPath>(this, segsCapacity));
  return fSubPaths.back().get();
}

// A pointer that is not in the list is ignored. After a match the caller's pointer is dangling.
void TSvgPath::DeleteSubPath(const TSvgSubPath* subPath) {
  const auto it = std::find_if(fSubPaths.begin(), fSubPaths.end(),
                               [subPath](const auto& sp) { return sp.get() == subPath; });
  if (it != fSubPaths.end()) fSubPaths.erase(it);
}

TSvgSubPath* TSvgPath::GetPath(int index) const {
  if (index < 0 || index >= Count()) throw EEngineError("TSvgPath.GetPath range error");
  return fSubPaths[static_cast<std::size_t>(index)].get();
}

// Scales first and moves second: a point at 5 with scale 2 and dx 3 ends at 13. Scales multiply up
// over calls, 2 and then 3 giving 6, and a scale of 0 counts as 1 so that writing never divides by
// it.
void TSvgPath::ScaleAndOffset(double scale, int dx, int dy) {
  if (fPathScale == 0) fPathScale = 1;
  if (scale == 0) scale = 1;
  fPathScale *= scale;
  fPathOffs = {static_cast<double>(dx), static_cast<double>(dy)};
  for (const auto& sp : fSubPaths) {
    if (scale != 1) sp->Scale(scale);
    sp->Offset(dx, dy);
  }
}

TRectD TSvgPath::Bounds() {
  TBoundsAcc acc;
  for (const auto& sp : fSubPaths) acc.Add(sp->GetFlattenedPath(1));
  return acc.Result();
}

TRectD TSvgPath::CtrlBounds() const {
  TBoundsAcc acc;
  for (const auto& sp : fSubPaths) {
    // An empty sub-path reports the null point as its first point, which would wrongly pull the
    // origin into the bounds.
    if (sp->Count() == 0) continue;
    acc.Add(sp->GetFirstPt());
    for (const auto& seg : sp->fSegs) acc.Add(seg->CtrlPts());
  }
  TRectD r = acc.Result();
  // Without any points the null rectangle is returned here; the widening below would otherwise
  // give it an area of its own.
  if (acc.r.Right < acc.r.Left) return r;
  // A straight horizontal or vertical path still gets an area.
  if (r.Right == r.Left) {
    // Widens to one unit centred on the line: x = 10 becomes 9.5 to 10.5.
    r.Left -= 0.5;
    r.Right = r.Left + 1;
  }
  if (r.Bottom == r.Top) {
    r.Top -= 0.5;
    r.Bottom = r.Top + 1;
  }
  return r;
}

// ---- Path data -------------------------------------------------------------------

namespace {

// Independent of the locale, and false for bytes above 127.
constexpr bool IsAsciiLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Ellipse rectangle of an endpoint arc (centre parameterisation, SVG 1.1
// implementation notes F.6.5/F.6.6). False when the arc is a straight line
// (a zero radius or coincident ends).
bool ArcEllipseRect(const TPointD& p1, const TPointD& p2, double rx, double ry, double phi,
                    bool largeArc, bool sweep, TRectD& rect) noexcept {
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) return false;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double dx2 = (p1.X - p2.X) / 2;
  const double dy2 = (p1.Y - p2.Y) / 2;
  // Half the chord between the ends, turned into the ellipse's own axes.
  const double x1 = cosPhi * dx2 + sinPhi * dy2;
  const double y1 = cosPhi * dy2 - sinPhi * dx2;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // The radii are too small to reach both ends, so both grow by the same factor. For ends 0,0 and
  // 40,0 with radii 10, x1 is -20 and lambda 4, so the radii become 20.
  if (lambda > 1) {
    const double f = std::sqrt(lambda);
    rx *= f;
    ry *= f;
  }
  const double c = (rx * y1) * (rx * y1) + (ry * x1) * (ry * x1);
  // After the radius check this is zero when both ends coincide, and it would be the divisor next.
  if (c == 0) return false;
  // For radii that just reach, the numerator should be 0, but rounding can make it slightly
  // negative; fabs keeps the root from giving NaN.
  double k = std::sqrt(std::fabs(((rx * ry) * (rx * ry) - c) / c));
  // Two ellipses of this size pass through both ends; the sign picks the one on which the flags
  // describe the wanted arc.
  if (largeArc == sweep) k = -k;
  const double cx1 = k * rx * y1 / ry;
  const double cy1 = -k * ry * x1 / rx;
  // Turns the centre back from the ellipse's axes and adds the chord's midpoint. Ends 0,0 and 20,0
  // with radii 10 give k = 0, the centre 10,0 and the rectangle 0,-10 to 20,10. The rectangle
  // itself is unrotated; the angle is stored beside it.
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (p1.X + p2.X) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (p1.Y + p2.Y) / 2;
  rect = {cx - rx, cy - ry, cx + rx, cy + ry};
  return !rect.IsEmpty();  // NaN or infinite input gives an empty rectangle
}

// Reads path data in one forward pass and adds the result to a path. Both the path and the text
// must outlive it, as it holds a reference and raw pointers. What was read before an error stays
// in the path.
class TPathDataParser {
public:
  TPathDataParser(TSvgPath& path, std::string_view text) noexcept
      : fPath(path), c(text.data()), end(text.data() + text.size()) {}

  // path-data: (command-letter numbers*)*, ending at the first byte that is
  // not a command letter where one is expected.
  void Run() {
    for (;;) {
      SkipBlanks(c, end);
      if (c >= end) break;
      const char letter = *c;
      if (!IsAsciiLetter(letter)) break;
      const bool relative = letter >= 'a';
      // Clearing bit 0x20 gives the upper-case letter; this and the test for lower case hold
      // because the byte is known to be a letter.
      const char cmd = static_cast<char>(letter & ~0x20);
      ++c;
      if (cmd == 'M') {
        if (!MoveTo(relative)) break;
      } else if (cmd == 'Z') {
        ClosePath();
      } else if (cmd == 'L' || cmd == 'H' || cmd == 'V' || cmd == 'A' || cmd == 'Q' ||
                 cmd == 'C' || cmd == 'T' || cmd == 'S') {
        DrawCommand(cmd, relative);
      } else {
        break;
      }
    }
    // The last sub-path has not been trimmed yet if it was not closed.
    if (fSub != nullptr) fSub->TrimStorage();
  }

private:
  // M: a new sub-path begins with the next drawing command; numbers after
  // the first pair are an implicit L of the same case.
  bool MoveTo(bool relative) {
    if (fSub != nullptr) fSub->TrimStorage();
    // Nothing is created here, so several moves in a row leave no empty sub-paths behind.
    fSub = nullptr;
    TPointD pt;
    if (!ReadPair(relative, fPt, pt)) return false;
    fPt = pt;
    // "m 5 5 10 0" moves to 5,5 and then draws a line to 15,5, because the current point has
    // already moved.
    if (detail::NumberFollowsImpl(c, end, true)) DrawCommand('L', relative);
    return true;
  }

  // Z: back to the sub-path's first point; a following drawing command
  // without M starts a new sub-path there.
  void ClosePath() {
    if (fSub != nullptr && fSub->Count() > 0) {
      const TPointD first = fSub->GetFirstPt();
      fSub->AddZSeg(fPt, first);
      fPt = first;
    } else {
      // Z with nothing drawn before it still yields a closed sub-path, with a single closing
      // segment of no length at the current point.
      if (fSub == nullptr) fSub = fPath.AddPath(1);
      fSub->AddZSeg(fPt, fPt);
    }
    fSub->TrimStorage();
    fSub = nullptr;
  }

  void DrawCommand(char cmd, bool relative) {
    if (fSub == nullptr) fSub = fPath.AddPath();
    // Must be saved before reading, because each repetition moves fPt on.
    const TPointD start = fPt;
    if (cmd == 'A') {
      Arcs(relative);
      return;
    }
    // The points gather in one buffer for the whole parse; the segment takes
    // a copy of exactly their size.
    fPts.clear();
    while (detail::NumberFollowsImpl(c, end, true)) {
      // An incomplete repetition ends the command; the complete ones before it are kept.
      if (!ReadRepetition(cmd, relative, fPts)) break;
    }
    TSvgPathSegType segType = TSvgPathSegType::stUnknown;
    switch (cmd) {
      case 'L': segType = TSvgPathSegType::stLine; break;
      case 'T': segType = TSvgPathSegType::stQSpline; break;
      case 'H': segType = TSvgPathSegType::stHorz; break;
      case 'V': segType = TSvgPathSegType::stVert; break;
      case 'Q': segType = TSvgPathSegType::stQBezier; break;
      case 'S': segType = TSvgPathSegType::stCSpline; break;
      case 'C': segType = TSvgPathSegType::stCBezier; break;
      default: return;
    }
    fSub->AddSegPoints(segType, start, fPts);
  }

  // The numbers of one repetition of a drawing command; nothing is added
  // unless all of them are read.
  bool ReadRepetition(char cmd, bool relative, TPathD& pts) {
    switch (cmd) {
      case 'L':
      case 'T': {
        TPointD pt;
        if (!ReadPair(relative, fPt, pt)) return false;
        fPt = pt;
        pts.push_back(pt);
        return true;
      }
      case 'H':
      case 'V': {
        double v = 0;
        if (!detail::ReadNumberImpl(c, end, true, v)) return false;
        // Only one coordinate changes, but the whole current point is stored, so the segment holds
        // full points like the other types.
        double& coord = cmd == 'H' ? fPt.X : fPt.Y;
        coord = relative ? coord + v : v;
        pts.push_back(fPt);
        return true;
      }
      case 'Q':
      case 'S': {
        TPointD ctrl, pt;
        // Both pairs are relative to the point where the repetition starts, so fPt moves only
        // after both are read. From 10,0, "q 5 10 10 0" gives the control point 15,10 and the end
        // 20,0.
        if (!ReadPair(relative, fPt, ctrl) || !ReadPair(relative, fPt, pt)) return false;
        pts.push_back(ctrl);
        pts.push_back(pt);
        fPt = pt;
        return true;
      }
      case 'C': {
        TPointD ctrl1, ctrl2, pt;
        if (!ReadPair(relative, fPt, ctrl1) || !ReadPair(relative, fPt, ctrl2) ||
            !ReadPair(relative, fPt, pt)) {
          return false;
        }
        pts.push_back(ctrl1);
        pts.push_back(ctrl2);
        pts.push_back(pt);
        fPt = pt;
        return true;
      }
      default: return false;
    }
  }

  // A: rx ry rotation large-arc-flag sweep-flag x y, one segment per arc.
  void Arcs(bool relative) {
    while (detail::NumberFollowsImpl(c, end, true)) {
      double rx = 0, ry = 0, degrees = 0;
      bool largeArc = false, sweep = false;
      TPointD pt;
      if (!detail::ReadNumberImpl(c, end, true, rx) || !detail::ReadNumberImpl(c, end, true, ry) ||
          !detail::ReadNumberImpl(c, end, true, degrees) || !ReadFlag(largeArc) || !ReadFlag(sweep) ||
          !ReadPair(relative, fPt, pt)) {
        // Arcs already added stay; the incomplete one leaves fPt where it was.
        return;
      }
      const TPointD start = fPt;
      // The current point moves even when the arc turns out to draw nothing, as with coincident
      // ends.
      fPt = pt;
      const double angle = degrees * std::numbers::pi / 180;
      TRectD rect;
      // On failure the ends tell the two cases apart: different ends give a line, equal ends give
      // no segment.
      if (ArcEllipseRect(start, pt, rx, ry, angle, largeArc, sweep, rect)) {
        fSub->AddASeg(start, pt, rect, angle, sweep);
      } else if (pt != start) {
        // A zero radius makes the arc a straight line to its end point.
        fSub->AddLSeg(start, TPathD{pt});
      }
    }
  }

  // x then y, with a comma allowed before each; relative to base when relative.
  bool ReadPair(bool relative, const TPointD& base, TPointD& pt) noexcept {
    double x = 0, y = 0;
    if (!detail::ReadNumberImpl(c, end, true, x) || !detail::ReadNumberImpl(c, end, true, y)) return false;
    pt = relative ? TPointD{base.X + x, base.Y + y} : TPointD{x, y};
    return true;
  }

  // One digit after optional whitespace and one comma ("a5 5 0 1110 10"
  // has flags 1 and 1); any non-zero digit is true.
  bool ReadFlag(bool& flag) noexcept {
    SkipBlanks(c, end);
    if (c < end && *c == ',') {
      ++c;
      SkipBlanks(c, end);
    }
    if (c >= end || *c < '0' || *c > '9') return false;
    flag = *c != '0';
    ++c;
    return true;
  }

  TSvgPath& fPath;
  const char* c;
  const char* const end;
  TPointD fPt;                   // the current point
  TSvgSubPath* fSub = nullptr;   // the sub-path being built
  TPathD fPts;                   // the points of the command being read
};

}  // namespace

void TSvgPath::Parse(std::string_view value) {
  // Removes the old content, and also resets scale and offset, so the new data is taken as
  // unscaled.
  Clear();
  // Segments take about as many bytes as their text.
  fSegStore.emplace(std::max<std::size_t>(value.size(), kMinSegStoreBlock));
  TPathDataParser(*this, value).Run();
  // Done once all segments exist, since a later change would make the stored control points stale
  // again.
  for (const auto& sub : fSubPaths) sub->PrepareForDrawing();
}

std::string TSvgPath::GetStringDef(bool relative, int decimalPrec) const {
  std::string result;
  // Carried along from one sub-path to the next, which saves the search GetMoveStrDef does for a
  // single one. Sub-paths that are skipped do not change it, so it stays the end of the last one
  // written.
  TPointD base = fSubPaths.empty() ? NullPointD : fSubPaths.front()->PathOffset();
  for (const auto& sp : fSubPaths) {
    if (sp->Count() == 0) continue;  // nothing to draw, nothing to write
    result += sp->MoveDef(relative, decimalPrec, base);
    for (const auto& seg : sp->fSegs) result += seg->GetStringDef(relative, decimalPrec);
    base = sp->GetLastPt();
  }
  return result;
}

}  // namespace engine::svg
