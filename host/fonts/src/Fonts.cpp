/*
 * Turns a family name into a sorted list of usable TrueType faces, and reads the file of a face
 * into memory. The first lookup opens the fontconfig library, binds its functions into a shared
 * table and loads the configuration; later lookups reuse both. A lookup lists the faces installed
 * under the exact name, and only when none is usable walks fontconfig's substitution order. Each
 * candidate is checked by opening its file, not by fontconfig's data alone. One mutex guards the
 * shared state, and the public lookup takes it, so the helpers expect it to be held already.
 */
#include <host/Fonts.h>

#include <dlfcn.h>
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

// fontconfig is opened with its configuration on the first request only, so
// that a process that never draws text neither loads the library (with
// freetype, expat and theirs: about 0.7 ms of every start) nor scans the
// installed fonts. The soname is the one of every fontconfig release since 2.0.
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

// The fontconfig functions used here, looked up in the opened library.
struct TFontconfig {
  // decltype takes each pointer type from fontconfig's own header without referring to the
  // function at link time, so the program needs no link to the library.
  decltype(&::FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
  decltype(&::FcConfigDestroy) ConfigDestroy = nullptr;
  decltype(&::FcFini) Fini = nullptr;
  decltype(&::FcPatternCreate) PatternCreate = nullptr;
  decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&::FcPatternAddString) PatternAddString = nullptr;
  decltype(&::FcPatternGetString) PatternGetString = nullptr;
  decltype(&::FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&::FcPatternGetDouble) PatternGetDouble = nullptr;
  decltype(&::FcPatternGetBool) PatternGetBool = nullptr;
  decltype(&::FcObjectSetCreate) ObjectSetCreate = nullptr;
  decltype(&::FcObjectSetAdd) ObjectSetAdd = nullptr;
  decltype(&::FcObjectSetDestroy) ObjectSetDestroy = nullptr;
  decltype(&::FcFontList) FontList = nullptr;
  decltype(&::FcFontSort) FontSort = nullptr;
  decltype(&::FcFontSetDestroy) FontSetDestroy = nullptr;
  decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&::FcWeightToOpenTypeDouble) WeightToOpenTypeDouble = nullptr;
};

// Guards the four variables below and every call made through gFc. It is not recursive, so a
// helper running under EnumerateFamily must not lock it again.
std::mutex gFcMutex;
TFontconfig gFc;
void* gLibrary = nullptr;
FcConfig* gConfig = nullptr;
// Set before the attempt and never cleared, so a missing library or a failed configuration is not
// tried again on every lookup.
bool gConfigTried = false;

// Deduces the pointer type from the target field. The field is overwritten on failure too, with
// null.
template <class TFunction>
bool Bind(void* library, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  return function != nullptr;
}

// Opens the library and binds every function; false (nothing kept) when the
// library or one of them is missing.
bool OpenFontconfig() {
  void* library = dlopen(kFontconfigLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  // Filled locally, so that gFc never holds a half-bound table when a symbol is missing.
  TFontconfig fc;
  const bool bound = Bind(library, "FcInitLoadConfigAndFonts", fc.InitLoadConfigAndFonts) &&
                     Bind(library, "FcConfigDestroy", fc.ConfigDestroy) && Bind(library, "FcFini", fc.Fini) &&
                     Bind(library, "FcPatternCreate", fc.PatternCreate) &&
                     Bind(library, "FcPatternDestroy", fc.PatternDestroy) &&
                     Bind(library, "FcPatternAddString", fc.PatternAddString) &&
                     Bind(library, "FcPatternGetString", fc.PatternGetString) &&
                     Bind(library, "FcPatternGetInteger", fc.PatternGetInteger) &&
                     Bind(library, "FcPatternGetDouble", fc.PatternGetDouble) &&
                     Bind(library, "FcPatternGetBool", fc.PatternGetBool) &&
                     Bind(library, "FcObjectSetCreate", fc.ObjectSetCreate) &&
                     Bind(library, "FcObjectSetAdd", fc.ObjectSetAdd) &&
                     Bind(library, "FcObjectSetDestroy", fc.ObjectSetDestroy) &&
                     Bind(library, "FcFontList", fc.FontList) && Bind(library, "FcFontSort", fc.FontSort) &&
                     Bind(library, "FcFontSetDestroy", fc.FontSetDestroy) &&
                     Bind(library, "FcConfigSubstitute", fc.ConfigSubstitute) &&
                     Bind(library, "FcDefaultSubstitute", fc.DefaultSubstitute) &&
                     Bind(library, "FcWeightToOpenTypeDouble", fc.WeightToOpenTypeDouble);
  if (!bound) {
    dlclose(library);
    return false;
  }
  gLibrary = library;
  gFc = fc;
  return true;
}

// Gives fontconfig's configuration and caches back at exit (leak checkers
// would report them otherwise). The library stays mapped: other code of the
// process (a window toolkit) may use it too.
struct TFontconfigRelease {
  ~TFontconfigRelease() {
    std::lock_guard lock(gFcMutex);
    // Without an opened library the table is all null pointers, and there is nothing to give back.
    if (gLibrary == nullptr) return;
    // The configuration goes before the library-wide cleanup. Fini runs even when no configuration
    // was loaded, since the library was still opened. gConfig becomes null while gConfigTried
    // stays true, so a later lookup finds nothing instead of using a destroyed configuration.
    if (gConfig != nullptr) gFc.ConfigDestroy(gConfig);
    gConfig = nullptr;
    gFc.Fini();
  }
} gRelease;

// Call with gFcMutex held. Null means that the library or its configuration could not be loaded,
// and stays the answer for the rest of the process.
FcConfig* Config() {
  if (!gConfigTried) {
    gConfigTried = true;
    if (OpenFontconfig()) gConfig = gFc.InitLoadConfigAndFonts();
  }
  return gConfig;
}

// The deleters go through gFc, so these pointers may own something only after OpenFontconfig has
// succeeded. unique_ptr does not call them for null.
struct TPatternFree { void operator()(FcPattern* p) const noexcept { gFc.PatternDestroy(p); } };
struct TFontSetFree { void operator()(FcFontSet* s) const noexcept { gFc.FontSetDestroy(s); } };
struct TObjectSetFree { void operator()(FcObjectSet* s) const noexcept { gFc.ObjectSetDestroy(s); } };
using TPatternPtr = std::unique_ptr<FcPattern, TPatternFree>;
using TFontSetPtr = std::unique_ptr<FcFontSet, TFontSetFree>;
using TObjectSetPtr = std::unique_ptr<FcObjectSet, TObjectSetFree>;

// Reads the first value of the property. The pattern keeps ownership of the characters, so they
// are copied into the result, which may outlive the pattern.
std::string StringOf(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  if (gFc.PatternGetString(p, object, 0, &s) != FcResultMatch || s == nullptr) return {};
  return reinterpret_cast<const char*>(s);
}

int IntOf(FcPattern* p, const char* object, int fallback) {
  int v = 0;
  return gFc.PatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

// Accepts a value stored as a double or as an integer before settling for the fallback.
double DoubleOf(FcPattern* p, const char* object, double fallback) {
  double d = 0;
  if (gFc.PatternGetDouble(p, object, 0, &d) == FcResultMatch) return d;
  int i = 0;
  if (gFc.PatternGetInteger(p, object, 0, &i) == FcResultMatch) return i;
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
  // The table count is big-endian in bytes 4 and 5: 0x00 0x0A means 10 records. They follow the
  // 12-byte header directly, 16 bytes each with the tag first, so reading on in sequence needs no
  // seek. A file that ends early is refused.
  const int numTables = head[4] << 8 | head[5];
  for (int i = 0; i < numTables; ++i) {
    std::array<unsigned char, 16> rec{};
    if (!in.read(reinterpret_cast<char*>(rec.data()), rec.size())) return false;
    if (rec[0] == 'g' && rec[1] == 'l' && rec[2] == 'y' && rec[3] == 'f') return true;
  }
  return false;
}

// The pattern checks come first because the last one opens the file. A missing index counts as 0
// and a missing variable flag as not variable.
bool IsUsableFace(FcPattern* p) {
  if (IntOf(p, FC_INDEX, 0) != 0) return false;
  FcBool variable = FcFalse;
  if (gFc.PatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) return false;
  const std::string file = StringOf(p, FC_FILE);
  return !file.empty() && IsTrueTypeFile(file);
}

// The width is needed for sorting only, so it is kept beside the public face record and dropped at
// the end.
struct TFaceEntry {
  THostFontFace face;
  bool normalWidth = true;
};

std::vector<THostFontFace> UsableFacesOf(FcConfig* config, const std::string& family) {
  TPatternPtr pattern(gFc.PatternCreate());
  if (!pattern) return {};
  gFc.PatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  TObjectSetPtr objects(gFc.ObjectSetCreate());
  if (!objects) return {};
  // The listed patterns carry only the properties asked for here. One left out would not fail but
  // silently read as its fallback, for instance every face as upright without FC_SLANT.
  for (const char* object : {FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX,
                             FC_VARIABLE}) {
    if (!gFc.ObjectSetAdd(objects.get(), object)) return {};
  }
  TFontSetPtr set(gFc.FontList(config, pattern.get(), objects.get()));
  if (!set) return {};
  std::vector<TFaceEntry> entries;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    if (!IsUsableFace(p)) continue;
    TFaceEntry e;
    e.face.family = StringOf(p, FC_FAMILY);
    e.face.style = StringOf(p, FC_STYLE);
    e.face.fullName = StringOf(p, FC_FULLNAME);
    // fontconfig has its own weight scale, on which regular is 80 and bold 200; the conversion
    // gives 400 and 700. A face without a weight counts as regular.
    e.face.weight = int(std::nearbyint(
        gFc.WeightToOpenTypeDouble(DoubleOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR))));
    e.face.italic = IntOf(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    e.face.file = StringOf(p, FC_FILE);
    e.normalWidth = IntOf(p, FC_WIDTH, FC_WIDTH_NORMAL) == FC_WIDTH_NORMAL;
    entries.push_back(std::move(e));
  }
  // fontconfig lists faces in no particular order, and a family may have
  // several upright faces of weight below 500 (Book, ExtraLight, Condensed):
  // the one nearest to normal (normal width, upright, weight 400) comes first.
  std::sort(entries.begin(), entries.end(), [](const TFaceEntry& a, const TFaceEntry& b) {
    // Each key decides only when the ones before it are equal. Weights 300 and 500 are both 100
    // away from 400, so the file path settles that tie and keeps the order the same from run to
    // run.
    if (a.normalWidth != b.normalWidth) return a.normalWidth;
    // The two differ here, so b being italic means that a is the upright one and goes first.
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
  TPatternPtr pattern(gFc.PatternCreate());
  if (!pattern) return {};
  gFc.PatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Both substitutions have to be applied before sorting: the first adds the configured
  // replacement families to the pattern, the second fills in properties still unset.
  gFc.ConfigSubstitute(config, pattern.get(), FcMatchPattern);
  gFc.DefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcFalse keeps the whole list. Trimming would drop fonts that add no new characters, and one of
  // those may be the first usable face.
  TFontSetPtr sorted(gFc.FontSort(config, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return {};
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* p = sorted->fonts[i];
    if (!IsUsableFace(p)) continue;
    const std::string family = StringOf(p, FC_FAMILY);
    if (family.empty()) continue;
    // The sorted list only names the family; it is listed afresh so that the caller gets all its
    // usable styles in the usual order.
    std::vector<THostFontFace> faces = UsableFacesOf(config, family);
    if (!faces.empty()) return faces;
  }
  return {};
}

}  // namespace

std::vector<THostFontFace> EnumerateFamily(std::string_view name) {
  if (name.empty()) return {};
  // The C interface needs a terminated string, which a string_view does not promise.
  const std::string family(name);
  // Held for the whole lookup, including the opening of font files, so concurrent lookups run one
  // after another.
  std::lock_guard lock(gFcMutex);
  FcConfig* config = Config();
  if (config == nullptr) return {};
  std::vector<THostFontFace> faces = UsableFacesOf(config, family);
  if (faces.empty()) faces = SubstituteFaces(config, family);
  return faces;
}

// Uses no fontconfig state and therefore takes no lock. The file is opened at its end so that the
// position gives its size.
bool ReadFontFile(const THostFontFace& face, std::vector<std::uint8_t>& data) {
  data.clear();
  std::ifstream in(face.file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // Covers an empty file and the -1 of a failed tellg, and applies the limit before any memory is
  // allocated.
  if (size <= 0 || std::uint64_t(size) > kMaxFontFileSize) return false;
  data.resize(std::size_t(size));
  in.seekg(0);
  // A short read must not leave a partly filled buffer behind.
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
    data.clear();
    return false;
  }
  return true;
}

}  // namespace host
