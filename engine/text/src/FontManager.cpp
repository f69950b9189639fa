/*
 * Keeps a bounded list of shared font readers, fills it from the host, files, streams or bytes,
 * and answers queries for the closest font or for a reader that holds a given glyph. A public call
 * takes the mutex, has the startup families loaded on first need, and then works through the
 * helpers ending in Locked, which expect the mutex to be held and never take it themselves. New
 * readers enter the list through one gate that refuses invalid fonts and duplicates. Callers
 * receive shared pointers, so a reader that is evicted or deleted stays alive while somebody still
 * holds it.
 */
#include <engine/text/FontManager.h>

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <utility>
#include <vector>

#include <host/Fonts.h>

namespace engine::text {

TFontManager::TFontManager(std::vector<std::string> startupFamilies)
    : fStartupFamilies(std::move(startupFamilies)) {}

// The function-local static is built once, on the first call, even when threads race to it.
// Building it only stores the two names; no font is loaded until a method runs StartLocked.
TFontManager& FontManager() {
  static TFontManager manager({"Arial", "Times New Roman"});
  return manager;
}

void TFontManager::StartLocked() {
  if (fStarted) return;
  // Set before the loop, so startup families that fail to load are not tried again on each later
  // call.
  fStarted = true;
  for (const std::string& name : fStartupFamilies) {
    // Recorded here as well, so that a later EnsureFamily for a startup family returns without
    // asking the host again.
    fTriedFamilies.insert(name);
    TFontReaderFamily family;
    LoadFamilyLocked(name, family);
  }
}

void TFontManager::Clear() {
  std::lock_guard lock(fMutex);
  // Starting first marks the startup families as done; otherwise the next call would load them
  // into the list just emptied.
  StartLocked();
  fFontList.clear();
}

// Drops the reader with the oldest stamp. The list is left sorted from newest to oldest, which
// also changes the order in which later searches scan it.
void TFontManager::EvictOneLocked() {
  if (fFontList.empty()) return;
  // Drawing threads stamp readers without this lock, so each stamp is read
  // once before ordering: a sort that re-reads stamps changing under it can
  // run past the ends of the list.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<TFontReader>>> stamped;
  stamped.reserve(fFontList.size());
  // std::move(r) is only a cast at this point. The pointer is taken inside emplace_back, after
  // LastUsedTime has been evaluated, so the order of the two arguments does not matter.
  for (auto& r : fFontList) stamped.emplace_back(r->LastUsedTime(), std::move(r));
  std::stable_sort(stamped.begin(), stamped.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < stamped.size(); ++i) fFontList[i] = std::move(stamped[i].second);
  fFontList.pop_back();
}

// Returns null for a duplicate (same full face name and same styles) rather than the reader
// already held, so callers see a repeated load as a failure.
std::shared_ptr<TFontReader> TFontManager::AddLocked(std::shared_ptr<TFontReader> reader) {
  if (!reader || !reader->IsValidFontFormat()) return nullptr;
  const TFontInfo& info = reader->FontInfo();
  for (const auto& r : fFontList)
    if (r->FontInfo().fullFaceName == info.fullFaceName && r->FontInfo().macStyles == info.macStyles)
      return nullptr;
  // A fresh stamp keeps the newcomer from being the next one evicted.
  reader->Touch();
  fFontList.push_back(reader);
  return reader;
}

bool TFontManager::LoadFontReaderFamily(std::string_view fontFamily) {
  TFontReaderFamily family;
  return LoadFontReaderFamily(fontFamily, family);
}

bool TFontManager::LoadFontReaderFamily(std::string_view fontFamily, TFontReaderFamily& family) {
  std::lock_guard lock(fMutex);
  StartLocked();
  return LoadFamilyLocked(fontFamily, family);
}

void TFontManager::EnsureFamily(std::string_view fontFamily) {
  std::lock_guard lock(fMutex);
  StartLocked();
  // A family is tried once, whether or not it loaded.
  if (fTriedFamilies.find(fontFamily) != fTriedFamilies.end()) return;
  fTriedFamilies.emplace(fontFamily);
  TFontReaderFamily family;
  LoadFamilyLocked(fontFamily, family);
}

// Succeeds as soon as the regular face is added; the other three slots stay null when a style is
// missing or refused. The family result is reset first, so a failure never leaves readers from an
// earlier call in it.
bool TFontManager::LoadFamilyLocked(std::string_view fontFamily, TFontReaderFamily& family) {
  family = {};
  if (fontFamily.empty() || fontFamily.size() > kMaxFontNameLength) return false;
  const std::vector<host::THostFontFace> faces = host::EnumerateFamily(fontFamily);
  // Style code: 2 for italic, plus 1 when bolder than 500.
  const auto faceWithCode = [&faces](int code) -> const host::THostFontFace* {
    // The first face with the code wins. An upright face of weight 500 has code 0, an italic one
    // of weight 700 has code 3.
    for (const auto& f : faces)
      if ((f.italic ? 2 : 0) + (f.weight > 500 ? 1 : 0) == code) return &f;
    return nullptr;
  };
  // Looked up before any eviction, so a family without a regular face costs no loaded font. With
  // fMaxFonts at 20, the loop below shrinks the list to 16.
  const host::THostFontFace* regular = faceWithCode(0);
  if (regular == nullptr) return false;
  // Room for a whole family.
  while (int(fFontList.size()) > fMaxFonts - 4 && !fFontList.empty()) EvictOneLocked();
  const auto load = [this](const host::THostFontFace& face) -> std::shared_ptr<TFontReader> {
    auto reader = std::make_shared<TFontReader>();
    if (!reader->Load(face)) return nullptr;
    return AddLocked(std::move(reader));
  };
  family.regularFR = load(*regular);
  if (!family.regularFR) return false;
  // Ordered by style code, 1 bold, 2 italic, 3 both, which is why the index is code - 1.
  std::shared_ptr<TFontReader>* styled[] = {&family.boldFR, &family.italicFR, &family.boldItalicFR};
  for (int code = 1; code <= 3; ++code)
    if (const host::THostFontFace* f = faceWithCode(code)) *styled[code - 1] = load(*f);
  return true;
}

// Shared tail of the single-font loaders: the callable fills a new reader, and a slot is freed
// beforehand if the list is full.
template <typename TLoad>
std::shared_ptr<TFontReader> TFontManager::LoadOneLocked(TLoad&& load) {
  if (int(fFontList.size()) >= fMaxFonts) EvictOneLocked();
  auto reader = std::make_shared<TFontReader>();
  if (!load(*reader)) return nullptr;
  return AddLocked(std::move(reader));
}

std::shared_ptr<TFontReader> TFontManager::LoadFontReader(std::string_view fontName) {
  if (fontName.empty() || fontName.size() > kMaxFontNameLength) return nullptr;
  std::lock_guard lock(fMutex);
  StartLocked();
  return LoadOneLocked([fontName](TFontReader& r) { return r.Load(fontName); });
}

std::shared_ptr<TFontReader> TFontManager::LoadFromBytes(std::span<const std::uint8_t> data) {
  std::lock_guard lock(fMutex);
  StartLocked();
  return LoadOneLocked([data](TFontReader& r) { return r.LoadFromBytes(data); });
}

std::shared_ptr<TFontReader> TFontManager::LoadFromStream(std::istream& stream) {
  std::lock_guard lock(fMutex);
  StartLocked();
  return LoadOneLocked([&stream](TFontReader& r) { return r.LoadFromStream(stream); });
}

std::shared_ptr<TFontReader> TFontManager::LoadFromFile(const std::filesystem::path& filename) {
  std::lock_guard lock(fMutex);
  StartLocked();
  return LoadOneLocked([&filename](TFontReader& r) { return r.LoadFromFile(filename); });
}

namespace {

// Folds ASCII letters only; other bytes must be equal. The size test comes first because
// std::equal is given no end for b.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// A named family outweighs the generic class (at most 8 x 3) but not the styles.
constexpr int kNameMismatchScore = 32;

}  // namespace

// Lower is better: name, face name, generic class, then bold and italic.
std::shared_ptr<TFontReader> TFontManager::BestMatchLocked(const TFontInfo& q, bool stylesOnly) {
  std::shared_ptr<TFontReader> best;
  int bestScore = 0;
  for (const auto& r : fFontList) {
    const TFontInfo& ri = r->FontInfo();
    int score = 256 * ((q.macStyles & ri.macStyles & 3) ^ 3);
    if (!stylesOnly) {
      // A family name matches the full face name or the family (the face
      // name of every style), as document font names are written.
      bool nameMatch;
      if (q.familyNames.empty())
        nameMatch = ri.fullFaceName == q.faceName;
      else
        nameMatch = std::any_of(q.familyNames.begin(), q.familyNames.end(), [&ri](const std::string& n) {
          return SameNameIgnoringCase(n, ri.fullFaceName) || SameNameIgnoringCase(n, ri.faceName);
        });
      score += nameMatch ? 0 : kNameMismatchScore;
      if (ri.faceName != q.faceName) score += 4;
      score += 8 * std::abs(int(q.family) - int(ri.family));
    }
    // No term is negative, so nothing later can beat 0.
    if (score == 0) return r;
    // The strict comparison keeps the earliest reader in the list on a tie.
    if (!best || score < bestScore) {
      best = r;
      bestScore = score;
    }
  }
  return best;
}

// Null only when the list is empty; otherwise some reader is returned, however poor the match.
std::shared_ptr<TFontReader> TFontManager::GetBestMatchFont(const TFontInfo& fontInfo) {
  std::lock_guard lock(fMutex);
  StartLocked();
  return BestMatchLocked(fontInfo, false);
}

std::shared_ptr<TFontReader> TFontManager::GetBestMatchFont(TMacStyles styles) {
  std::lock_guard lock(fMutex);
  StartLocked();
  TFontInfo q;
  q.macStyles = styles;
  return BestMatchLocked(q, true);
}

// Takes the first reader in list order that maps the character. An unknown class on either side
// passes the filter, and glyph index 0 means not found.
std::shared_ptr<TFontReader> TFontManager::FindReaderContainingGlyph(std::uint32_t missingUnicode,
                                                                     TFontFamily fntFamily,
                                                                     std::uint16_t& glyphIdx) {
  std::lock_guard lock(fMutex);
  StartLocked();
  glyphIdx = 0;
  for (const auto& r : fFontList) {
    const TFontFamily family = r->FontInfo().family;
    if (fntFamily != TFontFamily::tfUnknown && family != TFontFamily::tfUnknown && family != fntFamily)
      continue;
    const std::uint16_t g = r->GetGlyphIdxFromUnicode(missingUnicode);
    if (g != 0) {
      glyphIdx = g;
      return r;
    }
  }
  return nullptr;
}

// The pointer is only compared, never dereferenced.
bool TFontManager::Delete(const TFontReader* fontReader) {
  std::lock_guard lock(fMutex);
  StartLocked();
  const auto it = std::find_if(fFontList.begin(), fFontList.end(),
                               [fontReader](const auto& r) { return r.get() == fontReader; });
  if (it == fFontList.end()) return false;
  fFontList.erase(it);
  return true;
}

void TFontManager::SetMaxFonts(int value) {
  std::lock_guard lock(fMutex);
  StartLocked();
  value = std::max(value, 0);
  if (value == 0)
    fFontList.clear();
  else if (int(fFontList.size()) > value)
    fFontList.erase(fFontList.begin(), fFontList.end() - value);
  fMaxFonts = value;
}

int TFontManager::MaxFonts() {
  std::lock_guard lock(fMutex);
  return fMaxFonts;
}

// Returns a copy, so the caller can iterate without the lock while the list changes.
std::vector<std::shared_ptr<TFontReader>> TFontManager::Readers() {
  std::lock_guard lock(fMutex);
  StartLocked();
  return fFontList;
}

}  // namespace engine::text
