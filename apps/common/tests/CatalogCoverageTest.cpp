// Every translatable text of the code has a German catalog entry.
//
// The texts are extracted at test time with xgettext from the sources of the
// programs, the host services and the engine: the lookups Translate(text),
// Translate("domain", text), Tr(...), TrDialogs(text) and TextKey(text), and messages that the
// programs show on a log line or in a box: exceptions of the code's own classes
// built from a literal and message constants (k...Err... = "..."). A domain argument arrives as the
// message context.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
// GCC 12 with the sanitizers warns inside the library's regex automaton
// (a std::function it sees as maybe uninitialised); the code there is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apps/Translate.h"

namespace apps {
namespace {

namespace fs = std::filesystem;

struct TExtracted {
  std::string Context;  // the domain; empty for lookups with the resource domains
  std::string Id;
  bool CFormat = false;
  std::string Where;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The entries of a .pot file as xgettext writes it (header left out).
std::vector<TExtracted> ReadPot(const std::string& path) {
  std::vector<TExtracted> entries;
  std::ifstream file(path);
  TExtracted entry;
  std::string* field = nullptr;
  std::string where;
  auto finish = [&] {
    if (!entry.Id.empty()) entries.push_back(entry);
    entry = {};
    field = nullptr;
  };
  auto quoted = [](const std::string& line, std::size_t from) {
    const std::size_t open = line.find('"', from);
    return Unescape(line.substr(open + 1, line.rfind('"') - open - 1));
  };
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("#:", 0) == 0) {
      if (field) finish();
      entry.Where += line.substr(2);
    } else if (line.rfind("#,", 0) == 0) {
      if (field) finish();
      entry.CFormat = line.find("c-format") != std::string::npos;
    } else if (line.rfind("msgctxt ", 0) == 0) {
      if (field) finish();
      entry.Context = quoted(line, 7);
      field = &entry.Context;
    } else if (line.rfind("msgid ", 0) == 0) {
      if (field && field != &entry.Context) finish();
      entry.Id = quoted(line, 5);
      field = &entry.Id;
    } else if (line.rfind("msgstr", 0) == 0) {
      field = nullptr;
    } else if (!line.empty() && line.front() == '"' && field) {
      *field += quoted(line, 0);
    } else if (line.empty()) {
      finish();
    }
  }
  finish();
  return entries;
}

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  for (const char* top : {"apps", "host", "engine"}) {
    for (const auto& item : fs::recursive_directory_iterator(fs::path(PROJECT_SOURCE_DIR) / top)) {
      const std::string path = item.path().string();
      if (!item.is_regular_file() || path.find("/tests/") != std::string::npos) continue;
      const std::string ext = item.path().extension().string();
      if (ext == ".cpp" || ext == ".h") files.push_back(path);
    }
  }
  return files;
}

std::vector<TExtracted> RunXgettext(const std::vector<std::string>& files,
                                    const std::vector<std::string>& keywords, const std::string& name) {
  const std::string list = std::string(TEST_BINARY_DIR) + "/" + name + ".files";
  const std::string pot = std::string(TEST_BINARY_DIR) + "/" + name + ".pot";
  {
    std::ofstream out(list);
    for (const std::string& file : files) out << file << '\n';
  }
  fs::remove(pot);
  std::string command = std::string("'") + XGETTEXT_PATH + "' --language=C++ --from-code=UTF-8 --keyword=";
  for (const std::string& keyword : keywords) command += " --keyword=" + keyword;
  command += " --files-from='" + list + "' --output='" + pot + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return fs::exists(pot) ? ReadPot(pot) : std::vector<TExtracted>{};
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exception classes of the code (class EName : public ...error/exception),
// whose messages built from a literal are shown to the user.
std::vector<std::string> ExceptionClasses(const std::vector<std::string>& files) {
  static const std::regex kClass(
      R"(\bclass\s+(E\w+)\s*(?:final\s*)?:\s*public\s+[\w:]*(?:error|Error|exception|Exception)\b)");
  std::vector<std::string> names;
  for (const std::string& file : files) {
    const std::string content = ReadText(file);
    for (std::sregex_iterator it(content.begin(), content.end(), kClass), end; it != end; ++it) {
      names.push_back((*it)[1].str());
    }
  }
  return names;
}

// Message constants: a name holding "Err" and a literal, possibly on the next line.
std::vector<TExtracted> MessageConstants(const std::vector<std::string>& files) {
  static const std::regex kConstant(R"re(\bk\w*Err\w*\s*=\s*"((?:[^"\\]|\\.)*)")re");
  std::vector<TExtracted> found;
  for (const std::string& file : files) {
    const std::string content = ReadText(file);
    for (std::sregex_iterator it(content.begin(), content.end(), kConstant), end; it != end; ++it) {
      found.push_back({"", Unescape((*it)[1].str()), false, " " + file});
    }
  }
  return found;
}

std::vector<std::string> Directives(const std::string& format) {
  static const std::regex kDirective(R"(%[-+ #0]*[0-9]*(?:\.[0-9]+)?[a-zA-Z%])");
  std::vector<std::string> out;
  for (std::sregex_iterator it(format.begin(), format.end(), kDirective), end; it != end; ++it) {
    out.push_back(it->str());
  }
  return out;
}

// A lookup without a domain searches the default domain and then the resource
// domains, as Translate(text) does after start-up.
std::optional<std::string_view> GermanEntry(const TExtracted& text) {
  if (!text.Context.empty()) return FindTranslation("de", text.Context, "", text.Id);
  for (const char* domain : {"default", "units", "runtime"}) {
    if (const auto found = FindTranslation("de", domain, "", text.Id)) return found;
  }
  return std::nullopt;
}

TEST(CatalogCoverageTest, EveryTextOfTheCodeHasAGermanEntry) {
  const std::vector<std::string> files = SourceFiles();
  ASSERT_FALSE(files.empty());
  std::vector<std::string> keywords = {"Translate:1,1t", "Translate:1c,2,2t", "Tr:1,1t",
                                       "Tr:1c,2,2t",     "TextKey:1",         "runtime_error:1"};
  const std::vector<std::string> exceptions = ExceptionClasses(files);
  for (const std::string& name : exceptions) keywords.push_back(name + ":1");
  EXPECT_NE(std::find(exceptions.begin(), exceptions.end(), "EEngineError"), exceptions.end());
  std::vector<TExtracted> texts = RunXgettext(files, keywords, "catalog-texts");
  const std::vector<TExtracted> constants = MessageConstants(files);
  texts.insert(texts.end(), constants.begin(), constants.end());
  // Lookups whose function names the domain.
  for (const auto& [keyword, domain] : {std::pair{"TrDialogs:1", "dialogs"}}) {
    for (TExtracted text : RunXgettext(files, {keyword}, std::string("catalog-") + domain)) {
      text.Context = domain;
      texts.push_back(text);
    }
  }

  // Known texts of several kinds, so an extraction that finds nothing fails.
  std::set<std::string> ids;
  for (const TExtracted& text : texts) ids.insert(text.Context + "|" + text.Id);
  EXPECT_TRUE(ids.count("|Converting"));
  EXPECT_TRUE(ids.count("units|Format error: "));
  EXPECT_TRUE(ids.count("|Raster32 error: the image is too large."));

  for (const TExtracted& text : texts) {
    // A piece without letters (punctuation of a composed message) is not a text.
    if (std::none_of(text.Id.begin(), text.Id.end(), [](unsigned char c) { return std::isalpha(c); })) {
      continue;
    }
    const std::optional<std::string_view> german = GermanEntry(text);
    EXPECT_TRUE(german) << "no German entry for \"" << text.Id << "\""
                        << (text.Context.empty() ? "" : " in domain " + text.Context) << " at"
                        << text.Where;
    if (german && (text.CFormat || text.Id.find('%') != std::string::npos)) {
      EXPECT_EQ(Directives(std::string(*german)), Directives(text.Id))
          << "formats differ in the German entry for \"" << text.Id << "\"";
    }
  }
}

TEST(CatalogCoverageTest, DomainsAreWrittenAsLiterals) {
  // xgettext drops the context of a call whose domain is not a literal, and
  // the text would be checked against the wrong catalog.
  const std::vector<std::string> files = SourceFiles();
  const std::vector<TExtracted> withDomain =
      RunXgettext(files, {"Translate:1c,2,2t", "Tr:1c,2,2t"}, "catalog-domains");
  const std::vector<TExtracted> twoArguments =
      RunXgettext(files, {"Translate:2,2t", "Tr:2,2t"}, "catalog-two-arguments");
  std::set<std::string> seen;
  for (const TExtracted& text : withDomain) seen.insert(text.Id);
  for (const TExtracted& text : twoArguments) {
    EXPECT_TRUE(seen.count(text.Id)) << "the domain of \"" << text.Id << "\" is not a literal at"
                                     << text.Where;
  }
}

}  // namespace
}  // namespace apps
