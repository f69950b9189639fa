#pragma once

// A folder of SVG documents that exercises everything a batch run reports:
// the drawing test documents (shapes, paint servers, clips, masks, markers,
// filters, text), an embedded picture, unreadable documents, a reference
// cycle, nesting past the model's depth and (when asked) a drawing over the
// point budget, each of which warns, a document too large at high scales, and
// two names that give one output.
// The names returned are in the order a run is asked to convert them, with a
// missing file and a name given twice among them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <RunCommand.h>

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
  // Nested deeper than the document model keeps: a load warning.
  std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)";
  for (int i = 0; i < 300; ++i) deep += "<g>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  write("deep.svg", deep + "</svg>");
  names.push_back("missing.svg");
  names.push_back("cycle.svg");
  return names;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of `dir` with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFileText(entry.path());
  }
  return files;
}

// A whole program's run over a folder: its exit status, stdout, stderr and
// the files it wrote into `outDir` (which is removed afterwards).
struct TFolderRun {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;
};

inline TFolderRun RunOverFolder(const std::string& commandLine, const std::filesystem::path& outDir) {
  const std::filesystem::path errFile = outDir.string() + ".stderr";
  const auto [status, out] = RunCommand("(" + commandLine + " 2>" + ShellQuoted(errFile.string()) + ")");
  TFolderRun run{status, out, ReadFileText(errFile), FolderContents(outDir)};
  std::filesystem::remove_all(outDir);
  std::filesystem::remove(errFile);
  return run;
}

// Two runs of one program over one folder with different job counts: every
// byte they printed and wrote, and their exit status, are the same.
inline void ExpectSameRun(const TFolderRun& one, const TFolderRun& other) {
  EXPECT_EQ(one.status, 1);  // the folder holds failures
  EXPECT_EQ(other.status, one.status);
  EXPECT_EQ(other.out, one.out);
  EXPECT_EQ(other.err, one.err);
  EXPECT_TRUE(other.files == one.files);
  EXPECT_GT(one.files.size(), 20u);
}

// A convert command run in this process over `names` of options.SourceDir
// into the folder options.DestText below it: its log lines (the destination
// shown as DEST) followed by the warnings it reported, and the files written.
template <class TCommand, class TOptions>
std::pair<std::vector<std::string>, std::map<std::string, std::string>> RunCommandInProcess(
    const TOptions& options, const std::vector<std::string>& names) {
  TCommand command(options);
  std::vector<std::string> warnings;
  command.Run(names, {}, [&](const std::string& file, const std::string& text) {
    warnings.push_back(file + ": " + text);
  });
  std::vector<std::string> lines = command.Lines();
  for (std::string& line : lines) {
    const std::size_t at = line.find(options.DestText + "/");
    if (at != std::string::npos) line.replace(at, options.DestText.size(), "DEST");
  }
  lines.insert(lines.end(), warnings.begin(), warnings.end());
  return {lines, FolderContents(std::filesystem::path(options.SourceDir) / options.DestText)};
}

}  // namespace test_support
