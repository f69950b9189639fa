#pragma once

// Path data (the d attribute) as typed segments in absolute user coordinates.
//
// A TSvgPath holds sub-paths; a sub-path holds segments, one per command
// (all repetitions of a command share one segment, except arcs: one segment
// per arc). Segments keep their control points and produce a polyline on
// demand. Flattening is cached per segment and refined, never coarsened: a
// larger drawing scale re-flattens curves, a smaller one reuses the finer
// points.

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/vector/Geometry.h>

namespace engine::svg {

using engine::vector::TPathD;
using engine::vector::TPathsD;
using engine::vector::TPointD;
using engine::vector::TRectD;

enum class TSvgPathSegType : std::uint8_t {
  stUnknown, stMove, stLine, stHorz, stVert, stArc, stQBezier, stCBezier, stQSpline, stCSpline,
  stClose
};

class TSvgPath;
class TSvgSubPath;
class TSvgPathSeg;

// Owner of a segment: segments of a sub-path of a TSvgPath live in the path's
// segment store (only destroyed here); others on the heap.
struct TSvgPathSegDelete {
  void operator()(TSvgPathSeg* seg) const noexcept;
};
using PSvgPathSeg = std::unique_ptr<TSvgPathSeg, TSvgPathSegDelete>;

// An elliptic arc by its unrotated ellipse.
struct TArcInfo {
  TRectD rec;             // bounds of the unrotated ellipse
  TPointD startPos;
  TPointD endPos;
  double rectAngle = 0;   // x-axis rotation, radians
  bool sweepClockW = false;  // the sweep flag: positive angle direction
};

// Base of every segment. fCtrlPts are the points after the start point,
// absolute; one repetition of the command adds fExtend of them.
class TSvgPathSeg {
public:
  TSvgPathSeg(const TSvgPathSeg&) = delete;
  TSvgPathSeg& operator=(const TSvgPathSeg&) = delete;
  virtual ~TSvgPathSeg() = default;

  // The flattened points from the start point on (computed when not cached).
  virtual const TPathD& GetFlattenedPath();
  // The flattened points for a drawing at `scale`, computed afresh: nothing
  // of the segment changes, so drawings may share the path.
  virtual TPathD FlattenAt(double scale) const = 0;
  // Multiplies the start point and all points by value (about the origin).
  virtual void Scale(double value);
  virtual void SetCtrlPts(TPathD pts);
  // Bounds of the start point and the control points.
  virtual TRectD GetCtrlBounds() const;
  // The control points that lie on the path.
  virtual TPathD GetOnPathCtrlPts() const;
  virtual void Offset(double dx, double dy);
  // The command letter and its points ("L 10,10 20,0 "), coordinates moved
  // back by the sub-path offset and divided by the path scale.
  virtual std::string GetStringDef(bool relative, int decimalPrec) const;
  // Appends pts when their count is a non-zero multiple of fExtend.
  virtual bool ExtendSeg(std::span<const TPointD> pts);

  TSvgPathSegType SegType() const noexcept { return fSegType; }
  const TPointD& FirstPt() const noexcept { return fFirstPt; }
  // The point where the segment ends: its last control point, or the start
  // point when it has none.
  TPointD LastPt() const noexcept { return fCtrlPts.empty() ? fFirstPt : fCtrlPts.back(); }
  std::span<const TPointD> CtrlPts() const noexcept { return fCtrlPts; }
  int Count() const noexcept { return static_cast<int>(fCtrlPts.size()); }
  int Idx() const noexcept { return fIdx; }
  int Extend() const noexcept { return fExtend; }
  TSvgSubPath* Parent() const noexcept { return fParent; }
  TSvgPath* Owner() const noexcept;
  // True while a flattening is cached.
  bool IsFlattened() const noexcept { return fFlatPath != nullptr; }

protected:
  TSvgPathSeg(TSvgSubPath* parent, int idx, const TPointD& firstPt, TSvgPathSegType segType,
              int extend);
  void ClearFlatPath() noexcept { fFlatPath.reset(); }
  // After a change of the points: drops the cache and tells the sub-path.
  void Changed() noexcept;
  // The segment before this one in its sub-path, or null.
  TSvgPathSeg* PrevSeg() const noexcept;
  // "x,y " of pt for text output, relative to base when relative.
  std::string PointDef(const TPointD& pt, const TPointD& base, bool relative,
                       int decimalPrec) const;
  std::string CoordDef(double value, double base, bool relative, bool isX,
                       int decimalPrec) const;

  // Ordered for size: a path holds many segments.
  TSvgSubPath* fParent;
  TPointD fFirstPt;
  std::unique_ptr<TPathD> fFlatPath;  // the cache of GetFlattenedPath, when computed
  std::pmr::vector<TPointD> fCtrlPts;  // in the segment store with the segment
  int fIdx;
  int fExtend;
  TSvgPathSegType fSegType;

private:
  bool fInStore = false;  // allocated in the path's segment store

  friend class TSvgSubPath;
  friend struct TSvgPathSegDelete;
};

// Lines, horizontal and vertical lines, close: the start point followed by
// the points.
class TSvgStraightSeg : public TSvgPathSeg {
public:
  TPathD FlattenAt(double scale) const override;

protected:
  using TSvgPathSeg::TSvgPathSeg;
};

// Arcs and Béziers: flattened with tolerance 0.25 / pendingScale.
class TSvgCurvedSeg : public TSvgPathSeg {
public:
  const TPathD& GetFlattenedPath() override;
  // The control point before the end point, which a following smooth
  // segment reflects.
  virtual TPointD GetLastCtrlPt() const;
  // The flattening scale the cache was (or will be) computed for.
  double pendingScale = 1;

protected:
  using TSvgPathSeg::TSvgPathSeg;
  // Flattening tolerance at a drawing scale (<= 0 counts as 1).
  static double ToleranceAt(double scale) noexcept;
};

class TSvgLSegment : public TSvgStraightSeg {
public:
  TSvgLSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
};

// Points are full points: the new x with the unchanged y.
class TSvgHSegment : public TSvgStraightSeg {
public:
  TSvgHSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  std::string GetStringDef(bool relative, int decimalPrec) const override;
};

class TSvgVSegment : public TSvgStraightSeg {
public:
  TSvgVSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  std::string GetStringDef(bool relative, int decimalPrec) const override;
};

// One point: the sub-path's first point.
class TSvgZSegment : public TSvgStraightSeg {
public:
  TSvgZSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  std::string GetStringDef(bool relative, int decimalPrec) const override;
  bool ExtendSeg(std::span<const TPointD> pts) override;
};

// control, end, control, end, ...
class TSvgQSegment : public TSvgCurvedSeg {
public:
  TSvgQSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  TPathD GetOnPathCtrlPts() const override;
  TPathD FlattenAt(double scale) const override;
};

// control 1, control 2, end, ...
class TSvgCSegment : public TSvgCurvedSeg {
public:
  TSvgCSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  TPathD GetOnPathCtrlPts() const override;
  TPathD FlattenAt(double scale) const override;
};

// Smooth quadratic: end points only; every control point is the reflection of
// the one before.
class TSvgTSegment : public TSvgCurvedSeg {
public:
  TSvgTSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  TPointD GetLastCtrlPt() const override;
  // The control point the first repetition reflects: the last control point
  // of a Q or T segment just before, else the start point.
  TPointD PrevCtrlPt() const;
  TPathD FlattenAt(double scale) const override;

private:
  // GetLastCtrlPt depends on the whole run of smooth segments before this
  // one; it is cached until a point of the sub-path changes.
  mutable TPointD fLastCtrlPt;
  mutable std::uint64_t fLastCtrlGen = 0;
};

// Smooth cubic: control 2, end, ...
class TSvgSSegment : public TSvgCurvedSeg {
public:
  TSvgSSegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);
  TPathD GetOnPathCtrlPts() const override;
  // The last control point of a C or S segment just before, else the start point.
  TPointD PrevCtrlPt() const;
  TPathD FlattenAt(double scale) const override;
};

// One elliptic arc. Control points: the start point; the midpoint of the
// ellipse rectangle's left or right side (the one farther from the start);
// the centre; the midpoint of its top or bottom side (chosen the same way);
// the end point; the side points rotated by rectAngle about the centre.
class TSvgASegment : public TSvgCurvedSeg {
public:
  TSvgASegment(TSvgSubPath* parent, int idx, const TPointD& firstPt);

  // Stores the arc and derives the five control points.
  void SetArcInfo(const TArcInfo& arcInfo);
  const TArcInfo& ArcInfo() const noexcept { return fArcInfo; }
  // Parameter angles of the start and end points on the ellipse.
  double GetStartAngle() const noexcept;
  double GetEndAngle() const noexcept;
  // Flips the sweep direction (the other arc between the same points).
  void ReverseArc();

  void Scale(double value) override;
  // Five points as above: the ellipse is derived from them.
  void SetCtrlPts(TPathD pts) override;
  void Offset(double dx, double dy) override;
  std::string GetStringDef(bool relative, int decimalPrec) const override;
  bool ExtendSeg(std::span<const TPointD> pts) override;

  bool fRectTop = false;
  bool fRectLeft = false;
  TPathD FlattenAt(double scale) const override;

private:
  void UpdateCtrlPts();
  TArcInfo fArcInfo;
};

// The segments of one sub-path in order; closed when a close segment was added.
class TSvgSubPath {
public:
  TSvgSubPath(TSvgPath* parent, int segsCapacity);
  TSvgSubPath(const TSvgSubPath&) = delete;
  TSvgSubPath& operator=(const TSvgSubPath&) = delete;

  int Count() const noexcept { return static_cast<int>(fSegs.size()); }
  // Raises EEngineError "TSvgSubPath.GetSeg range error" out of range.
  TSvgPathSeg* Seg(int index) const;
  TSvgPath* Parent() const noexcept { return fParent; }
  // Where the segments of this sub-path and their points are allocated.
  std::pmr::memory_resource* SegResource();
  double PendingScale() const noexcept { return fPendingScale; }
  const TPointD& PathOffset() const noexcept { return fPathOffset; }

  // The polyline of all segments at a flattening scale (<= 0 means 1); the
  // precision never drops below the finest asked for so far.
  TPathD GetFlattenedPath(double pendingScale);
  // The same, but once maxPoints points are reached the remaining segments
  // are not flattened: each adds its end point only (a chord).
  TPathD GetFlattenedPath(double pendingScale, std::size_t maxPoints);
  // The polyline at `scale` (<= 0 means 1) with the same point limit,
  // computed afresh without touching any cache: drawings may share the path.
  TPathD FlattenedAt(double scale, std::size_t maxPoints) const;
  // Makes the cached values that const reads depend on (the control points of
  // smooth quadratic runs) ready, so that FlattenedAt writes nothing.
  void PrepareForDrawing() const;
  // The first point and every segment's on-path vertices (for markers).
  TPathD GetSimplePath() const;
  // Bounds of the cached flattening (segments not flattened yet are
  // flattened at the current scale).
  TRectD GetBounds();
  TPointD GetFirstPt() const noexcept;
  TPointD GetLastPt() const noexcept;
  TSvgPathSeg* GetLastSeg() const noexcept;
  bool DeleteLastSeg();
  void Offset(double dx, double dy);
  // Multiplies every point (and the recorded offset) by value.
  void Scale(double value);
  void Clear();
  // Gives back the spare segment capacity.
  void TrimStorage();

  TSvgASegment* AddASeg(const TPointD& startPt, const TPointD& endPt, const TRectD& rect,
                        double angle, bool isClockwise);
  TSvgCSegment* AddCSeg(const TPointD& startPt, TPathD pts);
  TSvgHSegment* AddHSeg(const TPointD& startPt, TPathD pts);
  TSvgLSegment* AddLSeg(const TPointD& startPt, TPathD pts);
  TSvgQSegment* AddQSeg(const TPointD& startPt, TPathD pts);
  TSvgSSegment* AddSSeg(const TPointD& startPt, TPathD pts);
  TSvgTSegment* AddTSeg(const TPointD& startPt, TPathD pts);
  TSvgVSegment* AddVSeg(const TPointD& startPt, TPathD pts);
  // A close segment from endPt (the current point) to firstPt.
  TSvgZSegment* AddZSeg(const TPointD& endPt, const TPointD& firstPt);
  // Generic builder; an arc takes its five control points. Raises
  // EEngineError "TSvgSubPath.AddSeg error" for stUnknown and stMove.
  TSvgPathSeg* AddSeg(TSvgPathSegType segType, const TPointD& startPt, TPathD pts);
  // AddSeg for lines and Béziers (not arcs or close) from points the caller
  // keeps: the segment copies them. Raises the same error for other types.
  TSvgPathSeg* AddSegPoints(TSvgPathSegType segType, const TPointD& startPt,
                            std::span<const TPointD> pts);

  std::string GetMoveStrDef(bool relative, int decimalPrec) const;
  std::string GetStringDef(bool relative, int decimalPrec) const;

  bool isClosed = false;

private:
  template <class TSeg>
  TSeg* AddSegment(const TPointD& startPt);
  friend class TSvgPath;
  friend class TSvgPathSeg;
  friend class TSvgTSegment;

  std::string MoveDef(bool relative, int decimalPrec, const TPointD& base) const;

  TSvgPath* fParent;
  std::vector<PSvgPathSeg> fSegs;
  std::uint64_t fGeneration = 1;  // advanced by every change of a point
  double fPendingScale = 0;
  TPointD fPathOffset;
};

// Parsed path data of one path element.
class TSvgPath {
public:
  TSvgPath() = default;
  TSvgPath(const TSvgPath&) = delete;
  TSvgPath& operator=(const TSvgPath&) = delete;

  // Replaces the content with the parsed path data. Stops at the first byte
  // that is not a command letter where one is expected; what was built up to
  // there stays. Never raises. The parsed path is ready for drawing: its
  // const operations write nothing until the path is edited.
  void Parse(std::string_view value);
  void Clear();
  // Appends an empty sub-path with room for segsCapacity segments.
  TSvgSubPath* AddPath(int segsCapacity = 0);
  void DeleteSubPath(const TSvgSubPath* subPath);
  // Raises EEngineError "TSvgPath.GetPath range error" out of range.
  TSvgSubPath* GetPath(int index) const;
  TSvgSubPath* Path(int index) const { return GetPath(index); }
  int Count() const noexcept { return static_cast<int>(fSubPaths.size()); }

  // Scales about the origin (0 counts as 1), then moves by (dx, dy).
  void ScaleAndOffset(double scale, int dx, int dy);
  // Bounds of every sub-path flattened at scale 1.
  TRectD Bounds();
  // Bounds of every first point and control point; a zero width or height
  // is widened to 1 about its position.
  TRectD CtrlBounds() const;
  double Scale() const noexcept { return fPathScale; }
  TPointD Offset() const noexcept { return fPathOffs; }
  std::string GetStringDef(bool relative, int decimalPrec) const;

private:
  friend class TSvgSubPath;

  double fPathScale = 1;
  TPointD fPathOffs;
  // The segments of the sub-paths: many small objects, allocated together
  // and freed at once by Clear (segments removed singly keep their space
  // until then).
  std::optional<std::pmr::monotonic_buffer_resource> fSegStore;
  std::vector<std::unique_ptr<TSvgSubPath>> fSubPaths;
};

inline TSvgPath* TSvgPathSeg::Owner() const noexcept {
  return fParent != nullptr ? fParent->Parent() : nullptr;
}

}  // namespace engine::svg
