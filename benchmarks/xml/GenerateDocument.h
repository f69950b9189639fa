/*
 * Writes SVG text into one growing string, taking its random choices from a single seeded
 * generator that is passed by reference through the helpers. GenerateDocument emits style rules
 * and gradients first, then whole groups of shapes until the requested size is reached, so the
 * shapes can refer to classes and gradients already defined. While writing a path it records where
 * the data lies in the text, which lets a reader fetch path data without parsing the XML. Because
 * all helpers share one generator state, adding, removing or reordering a single draw changes
 * everything written after it.
 */
#pragma once

// Deterministic generator of a large, attribute-heavy SVG document with long
// path data, shared by the tokenizer and path-data benchmarks and by the
// whole-process comparison script (through xml-doc-tool). Standard library only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchmarks::xml {

// 24 MiB, that is 25165824 bytes. It is a lower bound, since generation stops only after a
// complete group.
inline constexpr std::size_t kDefaultDocumentBytes = std::size_t{24} << 20;

// Positions are kept as offsets rather than pointers, so they stay valid when the text reallocates
// while growing and when the whole structure is copied or moved.
struct TGeneratedDocument {
  std::string text;  // the complete document, UTF-8
  // Every "d" attribute value as (offset, length) into text.
  std::vector<std::pair<std::size_t, std::size_t>> pathData;

  // Returns a view into text without copying, so it must not outlive the document or a change to
  // text. The index is not checked and must be below pathData.size().
  std::string_view PathData(std::size_t index) const {
    return std::string_view(text).substr(pathData[index].first, pathData[index].second);
  }
  std::size_t PathDataBytes() const {
    std::size_t total = 0;
    for (const auto& [offset, length] : pathData) total += length;
    return total;
  }
};

namespace detail {

// A 64-bit linear congruential generator that relies on unsigned wrap-around. Having the
// arithmetic here, instead of using the standard distributions, makes the sequence independent of
// the standard library in use.
class TRandom {
public:
  explicit TRandom(std::uint64_t seed) : fState(seed) {}
  std::uint32_t Next() {
    fState = fState * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 31 bits, because the low bits of such a generator repeat with short periods.
    return static_cast<std::uint32_t>(fState >> 33);
  }
  // Yields 0 to n - 1; n must be positive, as 0 would divide by zero.
  int Int(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Int(100) < percent; }

private:
  std::uint64_t fState;
};

// Appends value / 10^decimals with trailing zeros dropped ("12.5", "-3", "0.25").
inline void AppendFixed(std::string& out, long value, int decimals) {
  // The sign is written separately because the integer part can be 0: -25 with two decimals gives
  // 0 for value / scale, and the minus would be lost.
  if (value < 0) {
    out += '-';
    value = -value;
  }
  long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  out += std::to_string(value / scale);
  long frac = value % scale;
  // Besides dropping the point from whole numbers, this return protects the loop below, which
  // would never end with a fraction of 0.
  if (frac == 0) return;
  int digits = decimals;
  // Each removed zero also shortens the field: 1250 with two decimals has the fraction 50, which
  // becomes 5 with one digit, giving "12.5".
  while (frac % 10 == 0) {
    frac /= 10;
    --digits;
  }
  std::string fracText = std::to_string(frac);
  out += '.';
  // Restores the leading zeros that the integer fraction lost: 5 with two decimals leaves fraction
  // 5 in two digits, so one zero is added and the result is "0.05".
  out.append(static_cast<std::size_t>(digits) - fracText.size(), '0');
  out += fracText;
}

inline void AppendCoord(std::string& out, TRandom& rnd, int range) {
  // Works in hundredths: a range of 2000 draws 0 to 399999 and subtracts 200000, giving -2000 to
  // 1999.99.
  AppendFixed(out, static_cast<long>(rnd.Int(range * 200)) - range * 100, 2);
}

inline void AppendColor(std::string& out, TRandom& rnd) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '#';
  for (int i = 0; i < 6; ++i) out += kHex[rnd.Int(16)];
}

// The value is written as it is, without escaping, so it must not contain a double quote, "<" or a
// bare "&".
inline void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

inline void AppendNumberAttr(std::string& out, std::string_view name, TRandom& rnd, int range) {
  out += ' ';
  out += name;
  out += "=\"";
  // Never negative and always below range: a range of 1, as used for opacity, gives 0 to 0.99.
  AppendFixed(out, rnd.Int(range * 100), 2);
  out += '"';
}

// Separator before a number: usually a space or comma; none when the number
// is negative and a previous number ends the field (as editors write it).
inline void AppendPathNumber(std::string& out, TRandom& rnd, long value, int decimals, bool first) {
  // The first number follows its command letter directly. A later non-negative number always gets
  // a separator, or its digits would join the previous number; a negative one goes without in half
  // the cases, since its minus sign already separates.
  if (!first && (value >= 0 || rnd.Chance(50))) out += rnd.Chance(70) ? ' ' : ',';
  AppendFixed(out, value, decimals);
}

inline void AppendPathData(std::string& out, TRandom& rnd, int segments) {
  // Coordinates are in hundredths, so this start lies between 0 and 3999.99, within the document's
  // 4000 x 4000 view box.
  long x = rnd.Int(400000);
  long y = rnd.Int(400000);
  out += 'M';
  AppendPathNumber(out, rnd, x, 2, true);
  AppendPathNumber(out, rnd, y, 2, false);
  for (int s = 0; s < segments; ++s) {
    const int kind = rnd.Int(100);
    // Gives -range to range - 1 in hundredths, so rel(5000) means -50 to 49.99.
    const auto rel = [&](int range) { return static_cast<long>(rnd.Int(2 * range)) - range; };
    if (kind < 30) {
      // Both letter cases get the same small numbers, so the absolute form draws near the origin
      // instead of near the current point.
      out += rnd.Chance(50) ? 'c' : 'C';
      for (int k = 0; k < 6; ++k) AppendPathNumber(out, rnd, rel(5000), 2, k == 0);
    } else if (kind < 50) {
      out += 'l';
      AppendPathNumber(out, rnd, rel(3000), 2, true);
      AppendPathNumber(out, rnd, rel(3000), 2, false);
      // implicit repetitions of the command
      for (int k = rnd.Int(3); k > 0; --k) {
        // The flag is false here because no command letter precedes the pair; it has to be kept
        // apart from the number before it.
        AppendPathNumber(out, rnd, rel(3000), 2, false);
        AppendPathNumber(out, rnd, rel(3000), 2, false);
      }
    } else if (kind < 58) {
      out += rnd.Chance(50) ? 'h' : 'v';
      AppendPathNumber(out, rnd, rel(4000), 2, true);
    } else if (kind < 68) {
      out += 's';
      for (int k = 0; k < 4; ++k) AppendPathNumber(out, rnd, rel(4000), 2, k == 0);
    } else if (kind < 78) {
      out += rnd.Chance(50) ? 'q' : 'Q';
      for (int k = 0; k < 4; ++k) AppendPathNumber(out, rnd, rel(4000), 2, k == 0);
    } else if (kind < 82) {
      out += 't';
      AppendPathNumber(out, rnd, rel(2000), 2, true);
      AppendPathNumber(out, rnd, rel(2000), 2, false);
    } else if (kind < 92) {
      out += 'a';
      // Adding 100 keeps both radii at 1 or more (up to 30.99), so no arc has a zero radius.
      AppendPathNumber(out, rnd, rnd.Int(3000) + 100, 2, true);
      AppendPathNumber(out, rnd, rnd.Int(3000) + 100, 2, false);
      AppendPathNumber(out, rnd, rnd.Int(360), 0, false);
      if (rnd.Chance(40)) {
        // flags written without separators: "a5 5 0 0110 10"
        out += ' ';
        out += rnd.Chance(50) ? '1' : '0';
        out += rnd.Chance(50) ? '1' : '0';
        // The x value follows the flags directly, so a reader must take exactly one character for
        // each flag: in "0110" the flags are 0 and 1 and x is 10. The value is non-negative, so no
        // minus sign helps to separate it.
        AppendFixed(out, rnd.Int(4000), 2);
      } else {
        out += rnd.Chance(50) ? " 1" : " 0";
        out += rnd.Chance(50) ? ",1" : ",0";
        AppendPathNumber(out, rnd, rel(4000), 2, false);
      }
      // The y value of the end point, shared by both ways of writing the flags.
      AppendPathNumber(out, rnd, rel(4000), 2, false);
    } else if (kind < 96) {
      out += 'L';
      AppendPathNumber(out, rnd, rnd.Int(400000), 2, true);
      AppendPathNumber(out, rnd, rnd.Int(400000), 2, false);
    } else {
      // Closes the current subpath and starts another at an absolute position, so one d attribute
      // can hold several subpaths.
      out += rnd.Chance(50) ? 'z' : 'Z';
      out += 'M';
      AppendPathNumber(out, rnd, rnd.Int(400000), 2, true);
      AppendPathNumber(out, rnd, rnd.Int(400000), 2, false);
    }
  }
  out += 'z';
}

}  // namespace detail

// A document of at least minBytes, the same for the same arguments.
inline TGeneratedDocument GenerateDocument(std::size_t minBytes = kDefaultDocumentBytes,
                                           std::uint64_t seed = 20261221) {
  using namespace detail;
  TRandom rnd(seed);
  TGeneratedDocument doc;
  std::string& out = doc.text;
  // The extra 1 MiB leaves room for the last group, which may run past minBytes, so the large
  // buffer is less likely to be reallocated and copied.
  out.reserve(minBytes + (std::size_t{1} << 20));
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<!-- generated benchmark document -->\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
         " version=\"1.1\" width=\"4000\" height=\"4000\" viewBox=\"0 0 4000 4000\">\n"
         "<style type=\"text/css\"><![CDATA[\n";
  // Used both for the rules written here and for picking a class below, so each class a shape
  // names has a rule.
  constexpr int kClasses = 24;
  for (int i = 0; i < kClasses; ++i) {
    out += "  .st" + std::to_string(i) + "{fill:";
    AppendColor(out, rnd);
    out += ";stroke:";
    AppendColor(out, rnd);
    out += ";stroke-width:";
    AppendFixed(out, rnd.Int(500), 2);
    out += ";stroke-miterlimit:10}\n";
  }
  out += "]]></style>\n<defs>\n";
  // Defines lg0 to lg31; the paths below pick their gradient with Int(32), so the two counts must
  // stay equal.
  for (int i = 0; i < 32; ++i) {
    out += "  <linearGradient id=\"lg" + std::to_string(i) + "\" gradientUnits=\"userSpaceOnUse\"";
    AppendNumberAttr(out, "x1", rnd, 4000);
    AppendNumberAttr(out, "y1", rnd, 4000);
    AppendNumberAttr(out, "x2", rnd, 4000);
    AppendNumberAttr(out, "y2", rnd, 4000);
    out += ">\n";
    for (int k = 0; k < 3; ++k) {
      // The three stops lie at 0%, 50% and 100%.
      out += "    <stop offset=\"" + std::to_string(k * 50) + "%\" stop-color=\"";
      AppendColor(out, rnd);
      out += "\" stop-opacity=\"0.8\"/>\n";
    }
    out += "  </linearGradient>\n";
  }
  out += "</defs>\n";

  // Groups and paths share this counter, so no number is used twice among their ids.
  int id = 0;
  // The size is tested only between groups, so each group is closed properly. If minBytes is no
  // larger than the header written so far, the document has no groups at all.
  while (out.size() < minBytes) {
    out += "<g id=\"g" + std::to_string(id++) + "\" transform=\"translate(";
    AppendCoord(out, rnd, 2000);
    out += ' ';
    AppendCoord(out, rnd, 2000);
    out += ") rotate(" + std::to_string(rnd.Int(360)) + ")\"";
    out += " fill=\"";
    AppendColor(out, rnd);
    out += "\" stroke=\"";
    AppendColor(out, rnd);
    out += '"';
    AppendNumberAttr(out, "stroke-width", rnd, 5);
    AppendNumberAttr(out, "opacity", rnd, 1);
    out += ">\n";
    const int shapes = 4 + rnd.Int(8);
    for (int s = 0; s < shapes; ++s) {
      // The thresholds are cumulative percentages: 25% paths, 35% rectangles, 12% circles, 8%
      // ellipses, 10% polygons, 5% lines and 5% text.
      const int kind = rnd.Int(100);
      if (kind < 25) {
        out += "  <path id=\"p" + std::to_string(id++) + "\" class=\"st" + std::to_string(rnd.Int(kClasses)) + "\"";
        AppendAttr(out, "fill-rule", rnd.Chance(50) ? "evenodd" : "nonzero");
        AppendAttr(out, "stroke-linejoin", "round");
        AppendAttr(out, "stroke-linecap", "round");
        out += " style=\"fill-opacity:0.";
        out += std::to_string(1 + rnd.Int(9));
        out += ";stroke-dasharray:4 2;fill:url(#lg" + std::to_string(rnd.Int(32)) + ")\"";
        out += " d=\"";
        // Must be taken right after the opening quote, and the length before the closing one, so
        // that the recorded range covers the attribute value alone.
        const std::size_t start = out.size();
        // About 2% of the paths get 6 to 1505 segments and the rest 6 to 35, which mixes a few
        // very long d attributes among many short ones.
        AppendPathData(out, rnd, 6 + rnd.Int(rnd.Chance(2) ? 1500 : 30));
        doc.pathData.emplace_back(start, out.size() - start);
        out += "\"/>\n";
      } else if (kind < 60) {
        out += "  <rect";
        AppendNumberAttr(out, "x", rnd, 4000);
        AppendNumberAttr(out, "y", rnd, 4000);
        AppendNumberAttr(out, "width", rnd, 400);
        AppendNumberAttr(out, "height", rnd, 400);
        AppendNumberAttr(out, "rx", rnd, 20);
        AppendNumberAttr(out, "ry", rnd, 20);
        out += " fill=\"";
        AppendColor(out, rnd);
        out += "\" fill-opacity=\"0.5\" stroke=\"none\" transform=\"matrix(1 0 0 1 ";
        AppendCoord(out, rnd, 100);
        out += ' ';
        AppendCoord(out, rnd, 100);
        out += ")\"/>\n";
      } else if (kind < 72) {
        out += "  <circle class=\"st" + std::to_string(rnd.Int(kClasses)) + "\"";
        AppendNumberAttr(out, "cx", rnd, 4000);
        AppendNumberAttr(out, "cy", rnd, 4000);
        AppendNumberAttr(out, "r", rnd, 200);
        AppendAttr(out, "stroke-dasharray", "5,3,2");
        out += "/>\n";
      } else if (kind < 80) {
        out += "  <ellipse";
        AppendNumberAttr(out, "cx", rnd, 4000);
        AppendNumberAttr(out, "cy", rnd, 4000);
        AppendNumberAttr(out, "rx", rnd, 300);
        AppendNumberAttr(out, "ry", rnd, 300);
        AppendAttr(out, "style", "fill:none;stroke:#336699;stroke-width:2.5px");
        out += "/>\n";
      } else if (kind < 90) {
        out += "  <polygon points=\"";
        // The point count, 5 to 44, is drawn once in the initializer; drawing it in the condition
        // would pick a new limit at each step.
        for (int k = 0, n = 5 + rnd.Int(40); k < n; ++k) {
          if (k > 0) out += ' ';
          // Separate statements fix the order of the draws, x before y; as arguments of one call
          // their order would be unspecified.
          AppendFixed(out, rnd.Int(400000), 2);
          out += ',';
          AppendFixed(out, rnd.Int(400000), 2);
        }
        out += "\" fill=\"";
        AppendColor(out, rnd);
        out += "\"/>\n";
      } else if (kind < 95) {
        out += "  <line";
        AppendNumberAttr(out, "x1", rnd, 4000);
        AppendNumberAttr(out, "y1", rnd, 4000);
        AppendNumberAttr(out, "x2", rnd, 4000);
        AppendNumberAttr(out, "y2", rnd, 4000);
        AppendAttr(out, "stroke", "black");
        out += "/>\n";
      } else {
        out += "  <text";
        AppendNumberAttr(out, "x", rnd, 4000);
        AppendNumberAttr(out, "y", rnd, 4000);
        AppendAttr(out, "font-family", "Arial, sans-serif");
        AppendAttr(out, "font-size", "24");
        // The label shows the counter without advancing it, so labels can repeat. The entity and
        // the nested tspan give the reader escaped text and mixed content to handle.
        out += ">Label " + std::to_string(id) + " &amp; <tspan font-weight=\"bold\" dx=\"4\">item</tspan> end</text>\n";
      }
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return doc;
}

}  // namespace benchmarks::xml
