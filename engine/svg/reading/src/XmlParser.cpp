#include <engine/svg/XmlParser.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <new>

#include "XmlText.h"

namespace engine::svg {
namespace {

using namespace xmltext;

constexpr std::uint32_t kHashStyle = NameHash("style");
constexpr std::uint32_t kHashClass = NameHash("class");
constexpr std::uint32_t kHashId = NameHash("id");

// A UTF-16 byte-order mark (FE FF, FF FE, or FF 00) at the start of a buffer
// of at least 4 bytes.
bool HasUtf16Mark(std::string_view bytes) noexcept {
  if (bytes.size() < 4) return false;
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  const auto b1 = static_cast<std::uint8_t>(bytes[1]);
  return (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && (b1 == 0xFE || b1 == 0x00));
}

// Name bytes after the first: letters, digits, ':', '-' and '_'.
constexpr std::array<bool, 256> kNameByte = [] {
  std::array<bool, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9') ||
               i == ':' || i == '-' || i == '_';
  }
  return table;
}();

inline bool IsNameByte(char c) noexcept { return kNameByte[static_cast<std::uint8_t>(c)]; }

inline void SkipWhite(const char*& c, const char* endC) noexcept {
  while (c < endC && IsWhite(*c)) ++c;
}

// Whether the bytes at c, lower-cased (A-Z only), spell the lower-case `keyword`.
inline bool StartsWithKeyword(const char* c, const char* endC, std::string_view keyword) noexcept {
  if (static_cast<std::size_t>(endC - c) < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (LowerAscii(c[i]) != keyword[i]) return false;
  }
  return true;
}

// A name: its first byte unchanged, then name bytes.
inline std::string_view ReadName(const char*& c, const char* endC) noexcept {
  const char* start = c;
  if (c < endC) {
    ++c;
    while (c < endC && IsNameByte(*c)) ++c;
  }
  return {start, static_cast<std::size_t>(c - start)};
}

inline const char* FindByte(const char* c, const char* endC, char byte) noexcept {
  if (c >= endC) return nullptr;
  return static_cast<const char*>(std::memchr(c, byte, static_cast<std::size_t>(endC - c)));
}

inline const char* FindText(const char* c, const char* endC, std::string_view what) noexcept {
  if (c >= endC) return nullptr;
  const std::string_view hay(c, static_cast<std::size_t>(endC - c));
  const std::size_t at = hay.find(what);
  return at == std::string_view::npos ? nullptr : c + at;
}

// UTF-16 units from `unitAt(i)`, i < count, to UTF-8.
template <typename TUnitAt>
std::string Utf16UnitsToUtf8(std::size_t count, TUnitAt unitAt) {
  std::string out;
  out.reserve(count + count / 2);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t cp = unitAt(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
      const char32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

// Frees a subtree without recursion, so that no nesting depth strains the
// stack. Nodes go in document order, the order in which they were allocated,
// which walks memory mostly forward.
void FreeChildren(std::pmr::vector<PXmlElChild>& childs) noexcept {
  if (childs.empty()) return;
  std::vector<PXmlElChild> pending;
  pending.reserve(childs.size());
  for (auto it = childs.rbegin(); it != childs.rend(); ++it) pending.push_back(std::move(*it));
  childs.clear();
  while (!pending.empty()) {
    PXmlElChild node = std::move(pending.back());
    pending.pop_back();
    for (auto it = node->childs.rbegin(); it != node->childs.rend(); ++it) pending.push_back(std::move(*it));
    node->childs.clear();
  }
}

// A trimmed declaration value without a trailing "!important" (any case,
// blanks allowed around the '!'). The record's place in the list still
// decides its precedence.
std::string_view WithoutImportant(std::string_view value) noexcept {
  constexpr std::string_view kImportant = "important";
  if (value.size() < kImportant.size()) return value;
  std::string_view rest = value;
  for (std::size_t k = 0; k < kImportant.size(); ++k) {
    if (LowerAscii(rest[rest.size() - kImportant.size() + k]) != kImportant[k]) return value;
  }
  rest.remove_suffix(kImportant.size());
  while (!rest.empty() && IsWhite(rest.back())) rest.remove_suffix(1);
  if (rest.empty() || rest.back() != '!') return value;
  rest.remove_suffix(1);
  while (!rest.empty() && IsWhite(rest.back())) rest.remove_suffix(1);
  return rest;
}

// declarations: { [property S? ':' S? value] ';' }, comments allowed around
// the property; the value runs to the next ';' and is trimmed.
template <typename TRecords>
void AppendStyleRecords(std::string_view style, TRecords& records) {
  std::size_t i = 0;
  const std::size_t n = style.size();
  for (;;) {
    SkipBlanksAndComments(style, i);
    // Empty declarations (";;", a leading or doubled ';') are passed over.
    if (i < n && style[i] == ';') {
      ++i;
      continue;
    }
    // property name: ['-'] letter {letter | digit | '-'}
    const std::size_t nameStart = i;
    if (i < n && style[i] == '-') ++i;
    if (i >= n || !IsAsciiLetter(style[i])) return;
    ++i;
    while (i < n && (IsAsciiLetter(style[i]) || (style[i] >= '0' && style[i] <= '9') || style[i] == '-')) {
      ++i;
    }
    const std::string_view property = style.substr(nameStart, i - nameStart);
    SkipBlanksAndComments(style, i);
    if (i >= n || style[i] != ':') return;
    ++i;
    while (i < n && IsWhite(style[i])) ++i;
    if (i >= n) return;
    const std::size_t semicolon = style.find(';', i);
    std::size_t valueEnd = semicolon == std::string_view::npos ? n : semicolon;
    while (valueEnd > i && IsWhite(style[valueEnd - 1])) --valueEnd;
    records.push_back({NameHash(property), property, WithoutImportant(style.substr(i, valueEnd - i))});
    if (semicolon == std::string_view::npos) return;
    i = semicolon + 1;
  }
}

std::pmr::memory_resource* ResourceOf(TSvgParser* owner) noexcept {
  return owner != nullptr ? &owner->Arena() : std::pmr::get_default_resource();
}

}  // namespace

// ---------------------------------------------------------------------------
// TXmlArena

void TXmlArena::Release(std::size_t firstBlockBytes) noexcept {
  fBlocks.clear();
  fNext = nullptr;
  fEnd = nullptr;
  fNextBlockBytes = firstBlockBytes;
}

void* TXmlArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  // Blocks come from operator new uninitialized; pages a block does not use
  // are never touched.
  constexpr std::size_t kMinBlock = std::size_t{64} << 10;
  constexpr std::size_t kMaxGrowth = std::size_t{64} << 20;
  // Padding that aligns `p`; the space check uses it, because the aligned
  // start can lie past the end of a nearly full block.
  const auto padding = [alignment](const std::byte* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<std::size_t>((alignment - address % alignment) % alignment);
  };
  if (fNext == nullptr || static_cast<std::size_t>(fEnd - fNext) < padding(fNext) + bytes) {
    const std::size_t size = std::max({fNextBlockBytes, bytes + alignment, kMinBlock});
    fNext = fBlocks.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
    fEnd = fNext + size;
    fNextBlockBytes = std::min(size * 2, std::max(size, kMaxGrowth));
  }
  std::byte* result = fNext + padding(fNext);
  fNext = result + bytes;
  return result;
}

std::string_view TXmlArena::Keep(std::string_view text) {
  if (text.empty()) return {};
  auto* copy = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

void TXmlElDelete::operator()(TSvgXmlEl* el) const noexcept {
  if (el->fInArena) {
    std::destroy_at(el);
  } else {
    std::default_delete<TSvgXmlEl>()(el);
  }
}

// ---------------------------------------------------------------------------
// TXmlEl

TXmlEl::TXmlEl(TSvgParser* owner_) noexcept
    : attribs(ResourceOf(owner_)),
      styleRefs(ResourceOf(owner_)),
      childs(ResourceOf(owner_)),
      name(ResourceOf(owner_)),
      owner(owner_) {}

TXmlEl::~TXmlEl() { FreeChildren(childs); }

void TXmlEl::Clear() {
  FreeChildren(childs);
  // Fresh lists: a cleared list would keep its capacity, which may lie in an
  // arena about to be released.
  std::pmr::vector<PXmlElChild>(childs.get_allocator()).swap(childs);
  std::pmr::vector<TSvgAttrib>(attribs.get_allocator()).swap(attribs);
  std::pmr::vector<TStyleRef>(styleRefs.get_allocator()).swap(styleRefs);
  std::pmr::string(name.get_allocator()).swap(name);
  text = {};
  hash = 0;
  selfClosed = true;
}

TSvgXmlEl* TXmlEl::NewChild() {
  PXmlElChild child;
  if (owner != nullptr) {
    void* memory = owner->Arena().allocate(sizeof(TSvgXmlEl), alignof(TSvgXmlEl));
    child.reset(std::construct_at(static_cast<TSvgXmlEl*>(memory), owner));
    static_cast<TXmlEl*>(child.get())->fInArena = true;
  } else {
    child.reset(std::make_unique<TSvgXmlEl>(nullptr).release());
  }
  return childs.emplace_back(std::move(child)).get();
}

bool TXmlEl::ParseHeader(const char*& c, const char* endC) {
  SkipWhite(c, endC);
  name = LowerCaseAscii(ReadName(c, endC));
  if (owner != nullptr && owner->classStyles.Count() > 0) {
    owner->MatchStyle(*this, name, static_cast<std::uint32_t>(attribs.size()));
  }
  return ParseAttributes(c, endC);
}

bool TXmlEl::ParseAttributes(const char*& c, const char* endC) {
  // Records, those of the style attribute included, are collected in a
  // reused scratch list and copied over once, so that the element's list is
  // allocated once at its final size.
  // A list grown by a start tag with very many attributes is not kept.
  constexpr std::size_t kScratchKept = 256;
  thread_local std::vector<TSvgAttrib> scratch;
  scratch.clear();
  const auto commit = [&] {
    attribs.reserve(attribs.size() + scratch.size());
    attribs.insert(attribs.end(), scratch.begin(), scratch.end());
    scratch.clear();
    if (scratch.capacity() > kScratchKept) std::vector<TSvgAttrib>().swap(scratch);
  };
  int styleIndex = -1;
  int classIndex = -1;
  int idIndex = -1;
  for (;;) {
    SkipWhite(c, endC);
    if (c >= endC) {
      commit();
      return false;
    }
    const char ch = *c;
    if (ch == '/' || ch == '?') {
      ++c;
      if (c >= endC || *c != '>') {
        commit();
        return false;
      }
      selfClosed = true;
      ++c;
      break;
    }
    if (ch == '>') {
      ++c;
      break;
    }
    if (StartsWithKeyword(c, endC, "xml:")) c += 4;
    TSvgAttrib& record = scratch.emplace_back();
    c = ParseAttribNameAndValue(c, endC, record);
    if (c >= endC) {
      scratch.pop_back();
      commit();
      return false;
    }
    if (owner != nullptr && FindByte(record.value.data(), record.value.data() + record.value.size(), '&') != nullptr &&
        !owner->ExpandAttribValue(record.value)) {
      // An expansion limit was exceeded: end the whole parse, as in content.
      scratch.pop_back();
      commit();
      c = endC;
      return false;
    }
    const int index = static_cast<int>(scratch.size()) - 1;
    if (record.hash == kHashStyle) {
      styleIndex = index;
    } else if (record.hash == kHashClass) {
      classIndex = index;
    } else if (record.hash == kHashId) {
      idIndex = index;
    }
  }

  // The values view the document buffer, which records appended to the
  // scratch list leave in place. Rules are referred to, not copied: their
  // declarations are stored once, in the owner.
  const bool rules = owner != nullptr && owner->classStyles.Count() > 0;
  const auto position = [&] { return static_cast<std::uint32_t>(attribs.size() + scratch.size()); };
  if (classIndex >= 0 && rules) {
    const std::string_view classes = scratch[classIndex].value;
    std::string selector;
    std::size_t i = 0;
    while (i < classes.size()) {
      while (i < classes.size() && IsWhite(classes[i])) ++i;
      const std::size_t start = i;
      while (i < classes.size() && !IsWhite(classes[i])) ++i;
      if (i == start) break;
      selector.assign(1, '.');
      selector.append(classes, start, i - start);
      owner->MatchStyle(*this, selector, position());
    }
  }
  if (styleIndex >= 0) AppendStyleRecords(scratch[styleIndex].value, scratch);
  if (idIndex >= 0 && rules) {
    std::string selector = "#";
    selector += scratch[idIndex].value;
    owner->MatchStyle(*this, selector, position());
  }
  commit();
  return true;
}

const char* TXmlEl::ParseAttribName(const char* c, const char* endC, TSvgAttrib& attrib) {
  SkipWhite(c, endC);
  if (c >= endC) return endC;
  // The name is hashed while it is scanned (same steps as NameHash).
  const char* start = c;
  std::uint32_t a = kLowerCaseTable[static_cast<std::uint8_t>(*c)];
  a += a << 10;
  a ^= a >> 6;
  for (++c; c < endC && IsNameByte(*c); ++c) {
    a += kLowerCaseTable[static_cast<std::uint8_t>(*c)];
    a += a << 10;
    a ^= a >> 6;
  }
  a += a << 3;
  a ^= a >> 11;
  a += a << 15;
  attrib.name = std::string_view(start, static_cast<std::size_t>(c - start));
  attrib.hash = a;
  return c;
}

// value: S? '=' S? quote S? bytes S? quote -- the same quote; no references decoded.
const char* TXmlEl::ParseAttribValue(const char* c, const char* endC, TSvgAttrib& attrib) {
  SkipWhite(c, endC);
  if (c >= endC || *c != '=') return endC;
  ++c;
  SkipWhite(c, endC);
  if (c >= endC || (*c != '"' && *c != '\'')) return endC;
  const char quote = *c++;
  SkipWhite(c, endC);
  const char* close = FindByte(c, endC, quote);
  if (close == nullptr) return endC;
  const char* last = close;
  while (last > c && IsWhite(last[-1])) --last;
  attrib.value = std::string_view(c, static_cast<std::size_t>(last - c));
  return close + 1;
}

const char* TXmlEl::ParseAttribNameAndValue(const char* c, const char* endC, TSvgAttrib& attrib) {
  c = ParseAttribName(c, endC, attrib);
  if (c >= endC) return endC;
  return ParseAttribValue(c, endC, attrib);
}

void TXmlEl::ParseStyleAttribute(std::string_view style) { AppendStyleRecords(style, attribs); }

std::vector<TSvgAttrib> TXmlEl::Records() const {
  std::vector<TSvgAttrib> records;
  records.reserve(attribs.size());
  ForEachRecord([&](const TSvgAttrib& record) { records.push_back(record); });
  return records;
}

// Content is read with explicit stacks instead of recursion: one frame per
// open element and per entity value being expanded, one region (byte range
// with its cursor) per entity value. A child's frame shares its parent's
// region and cursor; an entity's frame reads the entity's own bytes as
// content of the same element, and its parent resumes after the ';'.
bool TXmlEl::ParseContent(const char*& c, const char* endC) {
  struct TRegion {
    const char* begin;
    const char* end;
    const char* cursor;
  };
  struct TFrame {
    TXmlEl* el;
    bool entity;
  };
  std::vector<TRegion> regions{{c, endC, c}};
  std::vector<TFrame> frames{{this, false}};
  int elementDepth = 1;
  int entityDepth = 0;
  std::size_t expansionBudget = kEntityExpansionAllowance + static_cast<std::size_t>(endC - c);
  bool result = false;

  const auto finish = [&](bool closed) {
    result = closed;
    if (frames.back().entity) {
      regions.pop_back();
      --entityDepth;
    } else {
      --elementDepth;
    }
    frames.pop_back();
  };

  while (!frames.empty()) {
    TXmlEl& el = *frames.back().el;
    TRegion& region = regions.back();
    const char*& p = region.cursor;
    const char* const e = region.end;

    SkipWhite(p, e);
    if (p >= e) {
      finish(false);
      continue;
    }
    const char ch = *p;

    if (ch == '<') {
      if (StartsWithKeyword(p, e, "<!--")) {
        const char* close = FindText(p + 4, e, "-->");
        p = close != nullptr ? close + 3 : e;
        continue;
      }
      if (StartsWithKeyword(p, e, "<![cdata[")) {
        const char* close = FindText(p + 9, e, "]]>");
        const char* textEnd = close != nullptr ? close : e;
        el.text = std::string_view(p, static_cast<std::size_t>(textEnd - p));
        p = close != nullptr ? close + 3 : e;
        if (el.owner != nullptr && el.owner->ContentKindOf(el.hash) == TContentKind::ckStyleSheet) {
          AddStyleSheet(el.text, el.owner->classStyles);
        }
        continue;
      }
      if (p + 1 < e && p[1] == '!') {
        const char* next = FindByte(p + 1, e, '<');
        const char* textEnd = next != nullptr ? next : e;
        el.text = std::string_view(p, static_cast<std::size_t>(textEnd - p));
        p = textEnd;
        continue;
      }
      if (p + 1 < e && p[1] == '?') {
        // A processing instruction (an XMP packet marker, say) is skipped, so
        // that it does not end the element and lose the rest of the document.
        const char* close = FindText(p + 2, e, "?>");
        p = close != nullptr ? close + 2 : e;
        continue;
      }
      if (p + 1 < e && p[1] == '/') {
        p += 2;
        if (!StartsWithKeyword(p, e, el.name)) {
          finish(false);
          continue;
        }
        p += el.name.size();
        SkipWhite(p, e);
        const bool closed = p < e && *p == '>';
        if (closed) ++p;
        finish(closed);
        continue;
      }
      if (elementDepth >= kMaxElementDepth) {
        if (el.owner != nullptr) el.owner->fLimitsHit.elementDepth = true;
        break;
      }
      ++p;
      TSvgXmlEl* childEl = el.NewChild();
      if (!childEl->ParseHeader(p, e)) {
        finish(false);
        continue;
      }
      if (!childEl->selfClosed) {
        frames.push_back({childEl, false});
        ++elementDepth;
      }
      continue;
    }

    if (ch == '>') {
      finish(false);
      continue;
    }

    if (ch == '&' && el.owner != nullptr) {
      const char* q = p + 1;
      const std::string_view entityName = ReadName(q, e);
      if (!entityName.empty() && q < e && *q == ';') {
        const PSvgAttrib entity = el.owner->FindEntity(entityName);
        if (entity != nullptr) {
          if (entityDepth >= kMaxEntityDepth) {
            el.owner->fLimitsHit.entityDepth = true;
            break;
          }
          if (entity->value.size() > expansionBudget) {
            el.owner->fLimitsHit.entityExpansion = true;
            break;
          }
          expansionBudget -= entity->value.size();
          p = q + 1;
          const char* value = entity->value.data();
          regions.push_back({value, value + entity->value.size(), value});
          frames.push_back({&el, true});
          ++entityDepth;
          continue;
        }
      }
    }

    const char* next = FindByte(p, e, '<');
    const char* runEnd = next != nullptr ? next : e;
    const TContentKind kind = el.owner != nullptr ? el.owner->ContentKindOf(el.hash) : TContentKind::ckPlain;
    if (kind == TContentKind::ckTextRuns || kind == TContentKind::ckOwnText) {
      const char* start = p > region.begin && p[-1] == ' ' ? p - 1 : p;
      if (kind == TContentKind::ckOwnText) {
        el.text = std::string_view(start, static_cast<std::size_t>(runEnd - start));
      } else {
        el.NewChild()->text = std::string_view(start, static_cast<std::size_t>(runEnd - start));
      }
    } else {
      el.text = std::string_view(p, static_cast<std::size_t>(runEnd - p));
      if (kind == TContentKind::ckStyleSheet) AddStyleSheet(el.text, el.owner->classStyles);
    }
    p = runEnd;
  }

  if (!frames.empty()) {
    // A limit was exceeded: end the whole parse as a start tag cut off by the end would.
    c = endC;
    return false;
  }
  c = regions.front().cursor;
  return result;
}

// ---------------------------------------------------------------------------
// TSvgXmlEl

TSvgXmlEl::TSvgXmlEl(TSvgParser* owner_) noexcept : TXmlEl(owner_) { selfClosed = false; }

TSvgXmlEl::~TSvgXmlEl() = default;

void TSvgXmlEl::Clear() {
  FreeChildren(childs);
  TXmlEl::Clear();
  selfClosed = false;
}

bool TSvgXmlEl::ParseHeader(const char*& c, const char* endC) {
  if (!TXmlEl::ParseHeader(c, endC)) return false;
  hash = NameHash(name);
  return true;
}

// ---------------------------------------------------------------------------
// TDocTypeEl

// doctype: { quoted string | word | '[' subset ']' } '>'
// subset:  { "<!ENTITY" name S? quote text quote S? '>' | word }
bool TDocTypeEl::ParseAttributes(const char*& c, const char* endC) {
  // Words end at whitespace, and also before '>' and '[' (so "<!DOCTYPE svg>"
  // and "<!DOCTYPE svg[" end where they should); subset words end before ']'.
  const auto skipWord = [&](std::string_view stops) {
    while (c < endC && !IsWhite(*c) && stops.find(*c) == std::string_view::npos) ++c;
    if (c < endC && IsWhite(*c)) ++c;
  };
  for (;;) {
    SkipWhite(c, endC);
    if (c >= endC) break;
    const char ch = *c;
    if (ch == '"' || ch == '\'') {
      const char* close = FindByte(c + 1, endC, ch);
      c = close != nullptr ? close + 1 : endC;
      continue;
    }
    if (ch == '>') break;
    if (ch != '[') {
      skipWord(">[");
      continue;
    }
    ++c;
    // Internal subset: entity declarations with quoted values, other text skipped.
    for (;;) {
      SkipWhite(c, endC);
      if (c >= endC) break;
      if (*c == ']') {
        ++c;
        break;
      }
      if (!StartsWithKeyword(c, endC, "<!entity")) {
        skipWord("]");
        continue;
      }
      c += 8;
      TSvgAttrib record;
      c = ParseAttribName(c, endC, record);
      SkipWhite(c, endC);
      if (c >= endC || (*c != '"' && *c != '\'')) break;
      const char* close = FindByte(c + 1, endC, *c);
      if (close == nullptr) {
        c = endC;
        break;
      }
      record.value = std::string_view(c + 1, static_cast<std::size_t>(close - c - 1));
      attribs.push_back(std::move(record));
      c = close + 1;
      SkipWhite(c, endC);
      if (c < endC && *c == '>') {
        ++c;
        continue;
      }
      break;
    }
  }
  if (c < endC && *c == '>') {
    ++c;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TSvgParser

TSvgParser::TSvgParser() : xmlHeader(this), docType(this) {}

TSvgParser::~TSvgParser() { ReleaseTree(0); }

void TSvgParser::Clear() {
  classStyles.Clear();
  std::string().swap(svgStream);
  ReleaseTree(0);
  fEntityIndex.clear();
  fIndexedEntities = 0;
  fLimitsHit = {};
}

void TSvgParser::ReleaseTree(std::size_t nextDocumentBytes) noexcept {
  // Subtrees in the arena are not destroyed node by node: they own nothing
  // outside it, so releasing the arena frees them whole.
  TXmlEl* const roots[] = {svgTree.get(), &xmlHeader, &docType};
  for (TXmlEl* el : roots) {
    if (el == nullptr) continue;
    for (PXmlElChild& child : el->childs) {
      if (child->fInArena) static_cast<void>(child.release());
    }
    el->childs.clear();
    el->Clear();
  }
  svgTree.reset();
  std::vector<std::vector<TSvgAttrib>>().swap(fBlockRecords);
  std::vector<bool>().swap(fBlockRead);
  fRuleRecordCount = 0;
  fStyleMatchSteps = 0;
  fArena.Release(nextDocumentBytes);
}

bool TSvgParser::LoadFromFile(const std::string& filename) {
  std::error_code error;
  if (!std::filesystem::exists(filename, error)) return false;
  std::ifstream file(filename, std::ios::binary);
  if (!file) return false;
  return LoadFromStream(file);
}

bool TSvgParser::LoadFromStream(std::istream& stream) {
  try {
    Clear();
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size > 0 && stream) svgStream.reserve(static_cast<std::size_t>(size));
    // Read in chunks into the reserved buffer: no pass that zero-fills it first.
    stream.clear();
    char chunk[1 << 16];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
      svgStream.append(chunk, static_cast<std::size_t>(stream.gcount()));
    }
    if (stream.bad()) return false;
    NormalizeEncoding(svgStream);
    ParseDocument();
    return true;
  } catch (const std::bad_alloc&) {
    Clear();  // what was read so far, freed for whoever reports the failure
    throw;
  } catch (...) {
    return false;
  }
}

bool TSvgParser::LoadFromBuffer(std::string_view bytes) {
  try {
    Clear();
    svgStream.assign(bytes);
    NormalizeEncoding(svgStream);
    ParseDocument();
    return true;
  } catch (const std::bad_alloc&) {
    Clear();  // what was read so far, freed for whoever reports the failure
    throw;
  } catch (...) {
    return false;
  }
}

bool TSvgParser::LoadFromBorrowedBuffer(std::string_view bytes) {
  if (HasUtf16Mark(bytes)) return LoadFromBuffer(bytes);
  try {
    Clear();
    ParseBytes(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    Clear();
    throw;
  } catch (...) {
    return false;
  }
}

bool TSvgParser::LoadFromString(std::u16string_view str) {
  std::string bytes;
  try {
    bytes = Utf16ToUtf8(str);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return false;
  }
  return LoadFromBuffer(bytes);
}

bool TSvgParser::TakeStyleSteps(std::size_t steps) noexcept {
  if (steps > fStyleMatchBudget) {
    fStyleMatchBudget = 0;
    fLimitsHit.styleBudget = true;
    return false;
  }
  fStyleMatchBudget -= steps;
  fStyleMatchSteps += steps;
  return true;
}

void TSvgParser::MatchStyle(TXmlEl& el, std::string_view selector, std::uint32_t position) {
  if (!TakeStyleSteps(1)) return;
  const int found = classStyles.IndexOf(selector);
  if (found < 0) return;
  const TClassStyleListItem& item = classStyles.Item(found);
  if (fBlockRecords.size() < classStyles.BlockCount()) {
    fBlockRecords.resize(classStyles.BlockCount());
    fBlockRead.resize(classStyles.BlockCount());
  }
  // The blocks that fit into the budget, each read into records once.
  std::uint32_t blockCount = 0;
  for (const std::uint32_t block : item.Blocks) {
    if (!fBlockRead[block]) {
      AppendStyleRecords(classStyles.BlockText(block), fBlockRecords[block]);
      fBlockRead[block] = true;
      fRuleRecordCount += fBlockRecords[block].size();
    }
    if (!TakeStyleSteps(std::max<std::size_t>(1, fBlockRecords[block].size()))) break;
    ++blockCount;
  }
  if (blockCount == 0) return;
  auto& refs = el.styleRefs;
  const auto index = static_cast<std::uint32_t>(found);
  if (!refs.empty() && refs.back().item == index && refs.back().blockCount == blockCount &&
      refs.back().position == position && refs.back().repeat < std::numeric_limits<std::uint32_t>::max()) {
    ++refs.back().repeat;
  } else {
    refs.push_back({index, blockCount, position, 1});
  }
}

namespace {

// The digits of a numeric character reference, after "&#": decimal, or
// hexadecimal after a lower-case 'x'. False for anything else, for NUL, a
// surrogate or a code point above U+10FFFF.
bool ReadCharRef(std::string_view digits, char32_t& cp) noexcept {
  int base = 10;
  if (!digits.empty() && digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  cp = 0;
  for (const char d : digits) {
    int value = -1;
    if (IsDigit(d)) {
      value = d - '0';
    } else if (base == 16 && LowerAscii(d) >= 'a' && LowerAscii(d) <= 'f') {
      value = LowerAscii(d) - 'a' + 10;
    }
    if (value < 0) return false;
    cp = cp * static_cast<char32_t>(base) + static_cast<char32_t>(value);
    if (cp > 0x10FFFF) return false;
  }
  return cp != 0 && (cp < 0xD800 || cp > 0xDFFF);
}

// The five entities every XML document knows (names case-sensitive), or 0.
char PredefinedEntity(std::string_view name) noexcept {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  return 0;
}

}  // namespace

bool TSvgParser::ExpandAttribValue(std::string_view& value) {
  std::string out;
  out.reserve(value.size());
  if (!AppendExpanded(value, 0, out)) return false;
  value = KeepText(out);
  return true;
}

// Appends `text` to `out` with its references replaced; entity values are
// expanded in turn, one level deeper.
bool TSvgParser::AppendExpanded(std::string_view text, int depth, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text, i, amp - i);
    i = amp + 1;
    const std::size_t semicolon = text.find(';', i);
    if (semicolon == std::string_view::npos) {
      i = amp;
      break;
    }
    const std::string_view ref = text.substr(i, semicolon - i);
    char32_t cp = 0;
    if (!ref.empty() && ref.front() == '#') {
      if (ReadCharRef(ref.substr(1), cp)) {
        AppendUtf8(out, cp);
        i = semicolon + 1;
        continue;
      }
    } else if (!ref.empty() && std::all_of(ref.begin(), ref.end(), IsNameByte)) {
      if (const PSvgAttrib entity = FindEntity(ref); entity != nullptr) {
        if (depth >= kMaxEntityDepth) {
          fLimitsHit.entityDepth = true;
          return false;
        }
        if (entity->value.size() > fAttribExpansionBudget) {
          fLimitsHit.attribExpansion = true;
          return false;
        }
        fAttribExpansionBudget -= entity->value.size();
        if (!AppendExpanded(entity->value, depth + 1, out)) return false;
        i = semicolon + 1;
        continue;
      }
      if (const char predefined = PredefinedEntity(ref); predefined != 0) {
        out += predefined;
        i = semicolon + 1;
        continue;
      }
    }
    out += '&';  // not a reference: the '&' stands for itself
  }
  if (i < text.size()) out.append(text, i);
  return true;
}

PSvgAttrib TSvgParser::FindEntity(std::string_view name) const {
  const auto& entities = docType.attribs;
  const std::uint32_t hash = NameHash(name);
  constexpr std::size_t kLinearSearchMax = 8;
  if (entities.size() <= kLinearSearchMax) {
    for (const TSvgAttrib& entity : entities) {
      if (entity.hash == hash && SameTextAscii(entity.name, name)) return &entity;
    }
    return nullptr;
  }
  if (fIndexedEntities != entities.size()) {
    fEntityIndex.clear();
    fEntityIndex.reserve(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) fEntityIndex.emplace_back(entities[i].hash, i);
    std::sort(fEntityIndex.begin(), fEntityIndex.end());
    fIndexedEntities = entities.size();
  }
  for (auto it = std::lower_bound(fEntityIndex.begin(), fEntityIndex.end(), std::pair{hash, std::size_t{0}});
       it != fEntityIndex.end() && it->first == hash; ++it) {
    if (SameTextAscii(entities[it->second].name, name)) return &entities[it->second];
  }
  return nullptr;
}

void TSvgParser::ParseDocument() { ParseBytes(svgStream); }

void TSvgParser::ParseBytes(std::string_view document) {
  classStyles.Clear();
  // The tree of a document takes about as many bytes as the document.
  ReleaseTree(document.size());
  fEntityIndex.clear();
  fIndexedEntities = 0;
  fAttribExpansionBudget = AttribExpansionBudget(document.size());
  fLimitsHit = {};
  fStyleMatchBudget = StyleMatchBudget(document.size());
  const char* c = document.data();
  const char* const endC = c + document.size();
  SkipWhite(c, endC);
  if (StartsWithKeyword(c, endC, "<?xml")) {
    c += 2;
    if (!xmlHeader.ParseHeader(c, endC)) return;
    SkipWhite(c, endC);
  }
  if (StartsWithKeyword(c, endC, "<!doctype")) {
    c += 2;
    if (!docType.ParseHeader(c, endC)) return;
  }
  // The root is the first "<svg"; anything before it is passed over.
  while (c < endC) {
    c = FindByte(c, endC, '<');
    if (c == nullptr) return;
    if (StartsWithKeyword(c, endC, "<svg")) {
      ++c;
      svgTree = std::make_unique<TSvgXmlEl>(this);
      if (svgTree->ParseHeader(c, endC) && !svgTree->selfClosed) svgTree->ParseContent(c, endC);
      return;
    }
    ++c;
  }
}

// ---------------------------------------------------------------------------

void NormalizeEncoding(std::string& buffer) {
  if (!HasUtf16Mark(buffer)) return;
  const bool bigEndian = static_cast<std::uint8_t>(buffer[0]) == 0xFE;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
  std::string converted = Utf16UnitsToUtf8(buffer.size() / 2, [&](std::size_t i) -> char32_t {
    const std::uint8_t lo = bytes[2 * i];
    const std::uint8_t hi = bytes[2 * i + 1];
    return bigEndian ? (char32_t{lo} << 8) | hi : (char32_t{hi} << 8) | lo;
  });
  buffer.swap(converted);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Utf16UnitsToUtf8(text.size(), [&](std::size_t i) -> char32_t { return text[i]; });
}

}  // namespace engine::svg
