#include <engine/svg/Values.h>

#include <cmath>
#include <numbers>

#include <engine/svg/NameHash.h>

namespace engine::svg {

namespace {

constexpr bool IsAsciiLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr double DegToRad(double degrees) noexcept { return degrees * std::numbers::pi / 180; }

}  // namespace

// transform-list: (function '(' number ([','] number){0,5} ')' [ws] [','])*
// The function is told apart by the fifth letter of its name, so any word of
// at least five letters with that letter works ("scalex" scales uniformly);
// a shorter word, a missing '(' or ')' or a missing first number ends the list.
TMatrixD ReadTransform(std::string_view text) {
  using namespace engine::vector;
  TMatrixD result = IdentityMatrix;
  const char* c = text.data();
  const char* const end = c + text.size();
  for (;;) {
    SkipBlanks(c, end);
    if (c < end && *c == ',') {
      ++c;
      SkipBlanks(c, end);
    }
    const char* const word = c;
    while (c < end && IsAsciiLetter(*c)) ++c;
    const std::size_t wordLen = static_cast<std::size_t>(c - word);
    if (wordLen < 5) break;

    SkipBlanks(c, end);
    if (c >= end || *c != '(') break;
    ++c;

    double values[6] = {ValueUnset, ValueUnset, ValueUnset, ValueUnset, ValueUnset, ValueUnset};
    if (!ReadNumber(c, end, false, values[0])) break;
    int count = 1;
    while (count < 6 && NumberFollows(c, end, true)) {
      if (!ReadNumber(c, end, true, values[count])) break;
      ++count;
    }
    SkipBlanks(c, end);
    if (c >= end || *c != ')') break;
    ++c;

    TMatrixD m = IdentityMatrix;
    switch (LowerAscii(word[4])) {
      case 'i':  // matrix
        if (count == 6) m = MakeMatrix(values[0], values[1], values[2], values[3], values[4], values[5]);
        break;
      case 'e':  // scale
        if (count >= 2) AppendScale(m, values[0], values[1]);
        else AppendScale(m, values[0]);
        break;
      case 's':  // translate, translateX, translateY
        if (wordLen == 10 && LowerAscii(word[9]) == 'x') {
          AppendTranslation(m, values[0], 0);
        } else if (wordLen == 10 && LowerAscii(word[9]) == 'y') {
          AppendTranslation(m, 0, values[0]);
        } else {
          AppendTranslation(m, values[0], count >= 2 ? values[1] : 0);
        }
        break;
      case 't':  // rotate
        if (count >= 3) AppendRotation(m, TPointD{values[1], values[2]}, DegToRad(values[0]));
        else AppendRotation(m, DegToRad(values[0]));
        break;
      case 'x':  // skewX
        m[1][0] = std::tan(DegToRad(values[0]));
        break;
      case 'y':  // skewY
        m[0][1] = std::tan(DegToRad(values[0]));
        break;
      default: break;
    }
    // The function written later acts on points first.
    PrependMatrix(m, result);
  }
  return result;
}

}  // namespace engine::svg
