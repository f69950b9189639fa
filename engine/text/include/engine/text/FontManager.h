#pragma once

// The registry of loaded fonts: loads families from the host's installed
// fonts, keeps at most MaxFonts readers (evicting the least recently used),
// picks the best reader for a requested family and style, and finds a
// fallback reader for characters a font lacks.
//
// Threads: every operation takes the manager's lock, so any thread may use
// it. Readers are shared-owned: eviction drops the manager's reference only,
// and a reader stays alive for as long as a font cache still draws with it.
//
// The process-wide manager loads the families "Arial" and "Times New Roman"
// (in that order) when it is first asked anything, not when it is created,
// so a process that never draws text never enumerates the installed fonts;
// every caller sees the same contents as after an eager start.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/text/FontReader.h>

namespace engine::text {

struct TFontReaderFamily {
  std::shared_ptr<TFontReader> regularFR, boldFR, italicFR, boldItalicFR;
};

class TFontManager {
public:
  static constexpr int kDefaultMaxFonts = 32;

  // startupFamilies are loaded (LoadFontReaderFamily, in order) before the
  // first operation is answered.
  explicit TFontManager(std::vector<std::string> startupFamilies = {});
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  // Drops every reader.
  void Clear();

  // Whether the regular face of the installed family was added; names that
  // are empty or longer than kMaxFontNameLength give false.
  bool LoadFontReaderFamily(std::string_view fontFamily);
  bool LoadFontReaderFamily(std::string_view fontFamily, TFontReaderFamily& family);
  // LoadFontReaderFamily once per name and manager: documents name families
  // on every text element, and a family that is not installed is not looked
  // up again.
  void EnsureFamily(std::string_view fontFamily);

  // Null when the name is empty or too long, or the font cannot be loaded or
  // is rejected (not TrueType, or the same full face name and styles as a
  // reader already loaded).
  std::shared_ptr<TFontReader> LoadFontReader(std::string_view fontName);
  std::shared_ptr<TFontReader> LoadFromBytes(std::span<const std::uint8_t> data);
  std::shared_ptr<TFontReader> LoadFromStream(std::istream& stream);
  std::shared_ptr<TFontReader> LoadFromFile(const std::filesystem::path& filename);

  // The reader that best fits the family names, face name, generic family
  // and bold/italic styles of fontInfo (null without readers).
  std::shared_ptr<TFontReader> GetBestMatchFont(const TFontInfo& fontInfo);
  std::shared_ptr<TFontReader> GetBestMatchFont(TMacStyles styles);
  // The first reader in list order that maps the character, limited to
  // readers of family fntFamily (or of unknown family) unless fntFamily is
  // tfUnknown; null and glyphIdx 0 when none does.
  std::shared_ptr<TFontReader> FindReaderContainingGlyph(std::uint32_t missingUnicode,
                                                         TFontFamily fntFamily,
                                                         std::uint16_t& glyphIdx);
  // False when the reader is not in the list.
  bool Delete(const TFontReader* fontReader);

  // Negative counts as 0, which drops every reader; otherwise readers are
  // dropped from the front of the list while there are more than value.
  void SetMaxFonts(int value);
  int MaxFonts();
  // The readers in list order.
  std::vector<std::shared_ptr<TFontReader>> Readers();

private:
  void StartLocked();
  void EvictOneLocked();
  std::shared_ptr<TFontReader> AddLocked(std::shared_ptr<TFontReader> reader);
  // Evicts one reader when the list is full, then adds a reader that load(reader) filled.
  template <typename TLoad>
  std::shared_ptr<TFontReader> LoadOneLocked(TLoad&& load);
  bool LoadFamilyLocked(std::string_view fontFamily, TFontReaderFamily& family);
  std::shared_ptr<TFontReader> BestMatchLocked(const TFontInfo& q, bool stylesOnly);

  std::mutex fMutex;
  std::vector<std::string> fStartupFamilies;
  bool fStarted = false;
  int fMaxFonts = kDefaultMaxFonts;
  std::vector<std::shared_ptr<TFontReader>> fFontList;
  std::set<std::string, std::less<>> fTriedFamilies;
};

// The process-wide manager (start-up families "Arial" and "Times New Roman").
TFontManager& FontManager();

}  // namespace engine::text
