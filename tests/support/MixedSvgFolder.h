#pragma once

// A folder of SVG documents that exercises everything a batch run reports:
// the drawing test documents (shapes, paint servers, clips, masks, markers,
// filters, text), an embedded picture, unreadable documents, a reference
// cycle and (when asked) a drawing over the point budget, each of which warns,
// a document too large at high scales, and two names that give one output.
// The names returned are in the order a run is asked to convert them, with a
// missing file and a name given twice among them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::string> FillMixedSvgFolder(const std::filesystem::path& dir, bool withPointBudget) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    names.push_back(name);
  };
  const fs::path data(TEST_DATA_DIR);
  for (const char* folder : {"golden/svg", "golden/text", "apps"}) {
    for (const auto& entry : fs::directory_iterator(data / folder)) {
      if (entry.path().extension() != ".svg") continue;
      const std::string name = std::string(fs::path(folder).filename()) + "-" + entry.path().filename().string();
      fs::copy_file(entry.path(), dir / name, fs::copy_options::overwrite_existing);
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  write("picture.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12"><image width="12" height="12" )"
        R"(href="data:image/bmp;base64,Qk1GAAAAAAAAADYAAAAoAAAAAgAAAAIAAAABABgAAAAAABAAAAATCwAAEwsAAAAAAAAAAAAAAAD/AP8AAAD/AAD///8AAA=="/></svg>)");
  write("cycle.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><g id="g"><rect width="8" height="8"/>)"
        R"(<use href="#g"/></g></svg>)");
  if (withPointBudget) {
    // Circles a billion units wide flatten to 65536 points each: the drawing's
    // point budget runs out before the last ones.
    std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)";
    for (int i = 0; i < 260; ++i) doc += R"(<circle cx="4" cy="4" r="1e9" fill="red"/>)";
    write("points.svg", doc + "</svg>");
  }
  write("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2001" height="1"/>)");
  write("twice.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><circle cx="5" cy="3" r="3"/></svg>)");
  write("twice.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="6"><rect width="6" height="6"/></svg>)");
  write("not-svg.svg", "plain text");
  names.push_back("missing.svg");
  names.push_back("cycle.svg");
  return names;
}

}  // namespace test_support
