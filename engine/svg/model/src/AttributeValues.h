#pragma once

// The value readers of the attribute table, shared by the presentation
// readers and the element handlers.

#include <cstdint>
#include <string_view>
#include <vector>

#include <engine/svg/Values.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>

namespace engine::svg::attr {

using engine::vector::TMatrixD;
using engine::vector::TRectWH;

// ReadNumber; 0 when nothing can be read.
double Number(std::string_view value, bool allowComma = false) noexcept;
// ReadNumber; false (and `v` unchanged) when nothing can be read.
bool TryNumber(std::string_view value, double& v) noexcept;
// A length as written; 0 (utNumber) when nothing can be read.
TValue Length(std::string_view value) noexcept;
// The number as written, its unit ignored.
double RawNumber(std::string_view value) noexcept;
// All numbers of the value, commas allowed between them.
std::vector<double> NumberList(std::string_view value);
// Number pairs while a number follows; a pair without its second number ends the list.
std::vector<engine::vector::TPointD> PointList(std::string_view value);
// The first run of letters after optional whitespace and one comma, as a NameHash.
std::uint32_t Keyword(std::string_view value) noexcept;
// The NameHash of the whole value.
std::uint32_t WholeKeyword(std::string_view value) noexcept;
bool StartsWithNoCase(std::string_view value, std::string_view prefix) noexcept;
// Colour into an existing value (its alpha is kept by a colour without one).
void ColorInto(std::string_view value, TColor32& color) noexcept;
// fill-opacity and flood-opacity of flood primitives: the opacity becomes the
// colour's alpha byte.
void OpacityIntoColor(std::string_view value, TColor32& c) noexcept;
double Clamp01(double v) noexcept;
// Four numbers (the second to fourth may follow commas); all 0 when one is missing.
TRectWH ViewBox(std::string_view value) noexcept;
// M := the transform of the value; matrix := M applied before matrix.
void ApplyTransform(TMatrixD& matrix, std::string_view value);

}  // namespace engine::svg::attr
