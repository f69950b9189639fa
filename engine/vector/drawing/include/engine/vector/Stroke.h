#pragma once

// Stroking: every line becomes a closed outline polygon (offset by half the
// line width, with joins at the vertices and caps at the ends), which is then
// filled with the non-zero rule. Closed paths become an outer and an inner
// ring. The dash generator cuts paths into open dashes before outlining.
//
// Geometry is in image pixels; scale says how many device pixels one unit is
// worth and only affects the point count of round joins and caps and the
// simplified joins of hairlines.

#include <cstdint>
#include <span>

#include <engine/raster/Raster32.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/PaintStyles.h>

namespace engine::vector {

class TCustomRenderer;
class TCustomRendererCache;

// Miter limit used when the given one is <= 0.
inline constexpr double kDefaultMiterLimit = 4.0;

// Closed outline polygons of paths. With a cap other than ecPolygon there is
// one entry per path (an entry may be empty); with ecPolygon each path is a
// closed polygon (a single point becomes a circle of diameter lineWidth).
TPathsD OutlinePaths(const TPathsD& paths, double lineWidth, TJoinStyle joinStyle, TEndCap endCap,
                     double miterLimit, double scale);

// One closed polygon running out along one side of the open path and back
// along the other; empty when nothing is left after cleaning or lineWidth <= 0.
TPathD OutlineOpenPath(std::span<const TPointD> path, TJoinStyle joinStyle, TEndCap endCap,
                       double lineWidth, double miterLimit, double scale);

// A ring (outer polygon and reversed inner one) when the path's bounds exceed
// lineWidth both ways, else only the outer polygon.
TPathsD OutlineClosedPath(std::span<const TPointD> path, TJoinStyle joinStyle, double lineWidth,
                          double miterLimit, double scale);

// The closed path offset by delta along its normals (ClosedPathNormals), with
// joins at the vertices.
TPathD OffsetClosedPath(std::span<const TPointD> path, std::span<const TPointD> normals, double delta,
                        TJoinStyle joinStyle, double miterLimit, double scale);

// Cuts path into open dashes of pattern (alternating dash and gap lengths,
// starting with a dash) starting at *phase (0 when phase is null); *phase
// receives the position reached in the pattern at the end.
TPathsD DashPath(std::span<const TPointD> path, bool isClosed, std::span<const double> pattern,
                 double* phase);

// Fills the outline of paths (non-zero) through renderer over the image.
// Nothing for no paths or a null renderer; widths below 0.5 become 0.5.
void StrokePaths(raster::TRaster32& image, const TPathsD& paths, double lineWidth,
                 TCustomRenderer* renderer, TJoinStyle joinStyle, TEndCap endCap,
                 double miterLimit);

// Entries <= 0 of a dash pattern become `tiny` long, taken from the entry
// after them where that is long enough, so that zero-length dashes still show
// their caps (dots of a "0 8" pattern) and the pattern keeps its length.
void ShowZeroDashes(std::span<double> pattern, double tiny) noexcept;

// Dashes path (closed when endCap is ecPolygon) and fills the outlined dashes
// with color, through the cache's colour renderer or a temporary one. Pattern
// entries <= 0 are made tiny in the caller's array (ShowZeroDashes); phase is
// advanced.
void StrokeDashedPath(raster::TRaster32& image, std::span<const TPointD> path,
                      std::span<double> pattern, TCustomRendererCache* cache,
                      TJoinStyle joinStyle, TEndCap endCap, raster::TColor32 color,
                      double lineWidth, double& phase);
// StrokeDashedPath for each path with one phase: the pattern continues from
// one path to the next.
void StrokeDashedPaths(raster::TRaster32& image, const TPathsD& paths, std::span<double> pattern,
                       TCustomRendererCache* cache, TJoinStyle joinStyle, TEndCap endCap,
                       raster::TColor32 color, double lineWidth, double& phase);

}  // namespace engine::vector
