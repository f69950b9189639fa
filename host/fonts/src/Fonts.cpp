#include <host/Fonts.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

namespace host {
namespace {

// fontconfig's configuration is loaded on the first request only, so that a
// process that never draws text never scans the installed fonts.
std::mutex gFcMutex;
FcConfig* gConfig = nullptr;
bool gConfigTried = false;

// Gives fontconfig's configuration and caches back at exit (leak checkers
// would report them otherwise).
struct TFontconfigRelease {
  ~TFontconfigRelease() {
    std::lock_guard lock(gFcMutex);
    if (!gConfigTried) return;
    if (gConfig != nullptr) FcConfigDestroy(gConfig);
    gConfig = nullptr;
    FcFini();
  }
} gRelease;

FcConfig* Config() {
  if (!gConfigTried) {
    gConfigTried = true;
    gConfig = FcInitLoadConfigAndFonts();
  }
  return gConfig;
}

struct TPatternFree { void operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); } };
struct TFontSetFree { void operator()(FcFontSet* s) const noexcept { FcFontSetDestroy(s); } };
struct TObjectSetFree { void operator()(FcObjectSet* s) const noexcept { FcObjectSetDestroy(s); } };
using TPatternPtr = std::unique_ptr<FcPattern, TPatternFree>;
using TFontSetPtr = std::unique_ptr<FcFontSet, TFontSetFree>;
using TObjectSetPtr = std::unique_ptr<FcObjectSet, TObjectSetFree>;

std::string StringOf(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || s == nullptr) return {};
  return reinterpret_cast<const char*>(s);
}

int IntOf(FcPattern* p, const char* object, int fallback) {
  int v = 0;
  return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

double DoubleOf(FcPattern* p, const char* object, double fallback) {
  double d = 0;
  if (FcPatternGetDouble(p, object, 0, &d) == FcResultMatch) return d;
  int i = 0;
  if (FcPatternGetInteger(p, object, 0, &i) == FcResultMatch) return i;
  return fallback;
}

std::uint32_t BigEndian32(const unsigned char* b) {
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// The file starts with the TrueType sfnt version and lists a glyf table
// (which drops CFF-flavoured fonts, collections and Type 1 files).
bool IsTrueTypeFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 12> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
  if (BigEndian32(head.data()) != 0x00010000u) return false;
  const int numTables = head[4] << 8 | head[5];
  for (int i = 0; i < numTables; ++i) {
    std::array<unsigned char, 16> rec{};
    if (!in.read(reinterpret_cast<char*>(rec.data()), rec.size())) return false;
    if (rec[0] == 'g' && rec[1] == 'l' && rec[2] == 'y' && rec[3] == 'f') return true;
  }
  return false;
}

bool IsUsableFace(FcPattern* p) {
  if (IntOf(p, FC_INDEX, 0) != 0) return false;
  FcBool variable = FcFalse;
  if (FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) return false;
  const std::string file = StringOf(p, FC_FILE);
  return !file.empty() && IsTrueTypeFile(file);
}

struct TFaceEntry {
  THostFontFace face;
  bool normalWidth = true;
};

std::vector<THostFontFace> UsableFacesOf(FcConfig* config, const std::string& family) {
  TPatternPtr pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  TObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT,
                                         FC_WIDTH, FC_FILE, FC_INDEX, FC_VARIABLE, nullptr));
  if (!objects) return {};
  TFontSetPtr set(FcFontList(config, pattern.get(), objects.get()));
  if (!set) return {};
  std::vector<TFaceEntry> entries;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    if (!IsUsableFace(p)) continue;
    TFaceEntry e;
    e.face.family = StringOf(p, FC_FAMILY);
    e.face.style = StringOf(p, FC_STYLE);
    e.face.fullName = StringOf(p, FC_FULLNAME);
    e.face.weight = int(std::nearbyint(
        FcWeightToOpenTypeDouble(DoubleOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR))));
    e.face.italic = IntOf(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    e.face.file = StringOf(p, FC_FILE);
    e.normalWidth = IntOf(p, FC_WIDTH, FC_WIDTH_NORMAL) == FC_WIDTH_NORMAL;
    entries.push_back(std::move(e));
  }
  // fontconfig lists faces in no particular order, and a family may have
  // several upright faces of weight below 500 (Book, ExtraLight, Condensed):
  // the one nearest to normal (normal width, upright, weight 400) comes first.
  std::sort(entries.begin(), entries.end(), [](const TFaceEntry& a, const TFaceEntry& b) {
    if (a.normalWidth != b.normalWidth) return a.normalWidth;
    if (a.face.italic != b.face.italic) return b.face.italic;
    const int da = std::abs(a.face.weight - 400), db = std::abs(b.face.weight - 400);
    if (da != db) return da < db;
    return a.face.file < b.face.file;
  });
  std::vector<THostFontFace> faces;
  faces.reserve(entries.size());
  for (auto& e : entries) faces.push_back(std::move(e.face));
  return faces;
}

// The first family of fontconfig's substitution order for `name` that has a
// usable face.
std::vector<THostFontFace> SubstituteFaces(FcConfig* config, const std::string& name) {
  TPatternPtr pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TFontSetPtr sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return {};
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* p = sorted->fonts[i];
    if (!IsUsableFace(p)) continue;
    const std::string family = StringOf(p, FC_FAMILY);
    if (family.empty()) continue;
    std::vector<THostFontFace> faces = UsableFacesOf(config, family);
    if (!faces.empty()) return faces;
  }
  return {};
}

}  // namespace

std::vector<THostFontFace> EnumerateFamily(std::string_view name) {
  if (name.empty()) return {};
  const std::string family(name);
  std::lock_guard lock(gFcMutex);
  FcConfig* config = Config();
  if (config == nullptr) return {};
  std::vector<THostFontFace> faces = UsableFacesOf(config, family);
  if (faces.empty()) faces = SubstituteFaces(config, family);
  return faces;
}

bool ReadFontFile(const THostFontFace& face, std::vector<std::uint8_t>& data) {
  data.clear();
  std::ifstream in(face.file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size <= 0 || std::uint64_t(size) > kMaxFontFileSize) return false;
  data.resize(std::size_t(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
    data.clear();
    return false;
  }
  return true;
}

}  // namespace host
