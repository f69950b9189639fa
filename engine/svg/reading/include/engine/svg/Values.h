#pragma once

// Attribute values as text: numbers with units, lengths resolved against a
// reference size, colours, transform lists, url references and base64 data.
//
// The readers take a cursor and an end bound over UTF-8 bytes, advance the
// cursor past what they consumed and return success. They never raise for bad
// input; a failed read leaves its destination unchanged (ReadNumber writes 0).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <engine/svg/Color.h>
#include <engine/vector/Geometry.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

using engine::vector::TMatrixD;
using engine::vector::TPointD;
using engine::vector::TRectD;
using engine::vector::TRectWH;

// ---- Markers ------------------------------------------------------------------

// A number that was not given.
inline constexpr double ValueUnset = -std::numeric_limits<double>::infinity();

// ---- Lengths --------------------------------------------------------------------

enum class TUnitType : std::uint8_t {
  utUnknown, utNumber, utPercent, utEm, utEx, utPixel, utCm, utMm, utInch, utPt, utPica,
  utDegree, utRadian
};

// value in `unit` as user units (angles as degrees). relSize is the reference
// size: the base of percentages and the font size of em and ex (16 and 8 are
// assumed for em and ex when relSize <= 0).
double ConvertUnit(double value, TUnitType unit, double relSize) noexcept;

// A length or number as written: the number with sign and exponent applied,
// and its unit not applied. A value left at zero has unit utUnknown and is
// not valid.
struct TValue {
  double rawVal = 0;
  TUnitType unitType = TUnitType::utUnknown;

  // (ValueUnset, utNumber): not given.
  void Init() noexcept {
    rawVal = ValueUnset;
    unitType = TUnitType::utNumber;
  }
  void SetValue(double val, TUnitType unitTyp = TUnitType::utNumber) noexcept {
    rawVal = val;
    unitType = unitTyp;
  }
  // Unit known and a number given (NaN is not a number given).
  bool IsValid() const noexcept;
  // A plain number of magnitude at most assumeRelValBelow: a fraction of the
  // reference size rather than user units.
  bool IsRelativeValue(double assumeRelValBelow) const noexcept;
  bool HasFontUnits() const noexcept {
    return unitType == TUnitType::utEm || unitType == TUnitType::utEx;
  }
  bool HasAngleUnits() const noexcept {
    return unitType == TUnitType::utDegree || unitType == TUnitType::utRadian;
  }
  // User units: 0 when not valid or 0; rawVal * relSize for a relative value;
  // else the unit conversion against relSize.
  double GetValue(double relSize, double assumeRelValBelow) const noexcept;
  // GetValue against the normalized diagonal hypot(width, height) / sqrt(2),
  // for lengths that are neither horizontal nor vertical.
  double GetValueXY(const TRectD& relSize, double assumeRelValBelow) const noexcept;
};

struct TValuePt {
  TValue X;
  TValue Y;

  void Init() noexcept {
    X.Init();
    Y.Init();
  }
  bool IsValid() const noexcept { return X.IsValid() && Y.IsValid(); }
  // One reference size for both coordinates.
  TPointD GetPoint(double relSize, double assumeRelValBelow) const noexcept;
  // X against the width, Y against the height of relSize.
  TPointD GetPoint(const TRectD& relSize, double assumeRelValBelow) const noexcept;
};

struct TValueRecWH {
  TValue left;
  TValue top;
  TValue width;
  TValue height;

  void Init() noexcept {
    left.Init();
    top.Init();
    width.Init();
    height.Init();
  }
  bool IsValid() const noexcept { return width.IsValid() && height.IsValid(); }
  // The raw width or height is at most 0 (a value not given included).
  bool IsEmpty() const noexcept { return width.rawVal <= 0 || height.rawVal <= 0; }
  // Left and width against the width, top and height against the height of
  // relSize; left and top are 0 when not valid.
  TRectWH GetRectWH(const TRectD& relSize, double assumeRelValBelow) const noexcept;
  TRectD GetRectD(const TRectD& relSize, double assumeRelValBelow) const noexcept;
  // One reference size for all four.
  TRectD GetRectD(double relSize, double assumeRelValBelow) const noexcept;
};

// ---- Readers ----------------------------------------------------------------------

// Number grammar: [ws [',' ] ws] ['-'] digits ['.' digits] [('e'|'E') ['-'] digits] [unit].
// Whitespace (bytes <= 32) is skipped before the number; with allowComma also
// one comma. Units are lower case ("%", cm, deg, em, ex, in, mm, pc, pt, px)
// except "rad" (any case); anything else leaves utNumber and the cursor after
// the number. "3e+2" reads 3 and stops on the 'e'. On failure the cursor and
// the outputs are unchanged.
bool ReadNumberWithUnit(const char*& cursor, const char* end, bool allowComma, double& val,
                        TUnitType& unitType) noexcept;
// The same into a TValue (unchanged on failure).
bool ReadNumberWithUnit(const char*& cursor, const char* end, bool allowComma,
                        TValue& value) noexcept;
// ReadNumberWithUnit with the unit applied as GetValue(1, 1) ("50%" -> 0.5,
// "2in" -> 192). val is 0 on failure.
bool ReadNumber(const char*& cursor, const char* end, bool allowComma, double& val) noexcept;
// Skips whitespace (and with allowComma one comma and whitespace); true when
// an optional '-', an optional '.' and a digit follow. The cursor stays after
// the skipped separators.
bool NumberFollows(const char*& cursor, const char* end, bool allowComma) noexcept;

// Skips bytes <= 32.
inline void SkipBlanks(const char*& cursor, const char* end) noexcept {
  while (cursor < end && static_cast<unsigned char>(*cursor) <= 32) ++cursor;
}

// Colour text (rgb(), rgba(), #rgb, #rgba, #rrggbb, #rrggbbaa, a colour name)
// into color. color holds the destination's current colour: a text without
// alpha of its own keeps the alpha of the real colour it replaces. False
// (color unchanged) when the text is not understood. The named-colour index
// is built on first use (InitColorConstList builds it up front).
bool ReadColor(std::string_view text, TColor32& color) noexcept;

// A transform list ("translate(10) rotate(45 5 5) ..."), functions applied to
// points right to left as SVG requires. Raises EEngineError "Invalid matrix
// scaling factor (0)" for scale(0 n) and scale(n 0).
TMatrixD ReadTransform(std::string_view text);

// "url(#name)", "#name" and "name" all give "name".
std::string ReadUrlRef(std::string_view text);

// Standard base64 without whitespace; the length must be a positive multiple
// of 4. False (stream unchanged) on a bad length or a byte outside the
// alphabet.
bool Base64Decode(const char* text, std::size_t length, std::vector<std::uint8_t>& stream);

}  // namespace engine::svg
