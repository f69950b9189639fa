#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/svg/ClassStyles.h>
#include <engine/svg/NameHash.h>

namespace engine::svg {

class TSvgParser;
class TSvgXmlEl;

// Bump allocator for one parsed tree: its elements, their attribute and child
// lists and the texts the parser keeps. Nothing is freed singly; Release frees
// everything at once, after the tree that uses it is gone.
class TXmlArena final : public std::pmr::memory_resource {
public:
  TXmlArena() = default;
  TXmlArena(const TXmlArena&) = delete;
  TXmlArena& operator=(const TXmlArena&) = delete;
  ~TXmlArena() override = default;

  // Frees every block; the next block holds at least `firstBlockBytes`.
  void Release(std::size_t firstBlockBytes = 0) noexcept;
  // A copy of `text` inside the arena.
  std::string_view Keep(std::string_view text);

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) noexcept override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::vector<std::unique_ptr<std::byte[]>> fBlocks;
  std::byte* fNext = nullptr;
  std::byte* fEnd = nullptr;
  std::size_t fNextBlockBytes = 0;
};

// Owner of a child element: the element lives in its parser's arena (only
// destroyed here) or, for elements without a parser, on the heap.
struct TXmlElDelete {
  void operator()(TSvgXmlEl* el) const noexcept;
};
using PXmlElChild = std::unique_ptr<TSvgXmlEl, TXmlElDelete>;

// Limits against hostile documents. Exceeding one ends the whole parse the way
// a start tag cut off by the end of the buffer does: the tree read so far is kept.
// Nesting depth of elements below and including the root.
inline constexpr int kMaxElementDepth = 512;
// Entity references expanded inside the values of other entities.
inline constexpr int kMaxEntityDepth = 16;
// Bytes of entity values parsed per document in content, on top of the
// document's own size. Expanded markup becomes elements, the costly part of a
// "billion laughs", so this stays small.
inline constexpr std::size_t kEntityExpansionAllowance = std::size_t{256} << 10;
// Bytes of entity values parsed per document in attribute values: an allowance
// plus a multiple of the document's size, so that files which reuse a style
// entity on every element are never cut short; expanded values are plain text.
inline constexpr std::size_t kAttribExpansionAllowance = std::size_t{4} << 20;
inline constexpr std::size_t kAttribExpansionFactor = 8;
[[nodiscard]] constexpr std::size_t AttribExpansionBudget(std::size_t documentSize) noexcept {
  return kAttribExpansionAllowance + kAttribExpansionFactor * documentSize;
}

// Work of style matching per document, in steps: one per selector looked up
// (element name, each class name, id) and one per declaration an element is
// given by a rule (a rule without declarations takes one). An allowance plus
// a multiple of the document's size, like the expansion budgets: ordinary
// documents take a few steps per element, while a rule repeated thousands of
// times for thousands of elements stops here. Past it, the remaining rules
// are not applied.
inline constexpr std::size_t kStyleMatchAllowance = std::size_t{1} << 20;
inline constexpr std::size_t kStyleMatchFactor = 4;
[[nodiscard]] constexpr std::size_t StyleMatchBudget(std::size_t documentSize) noexcept {
  return kStyleMatchAllowance + kStyleMatchFactor * documentSize;
}

// The limits a parse ran into; what lay past each was left out of the tree
// (or, for the style budget, the rules past it were not applied).
struct TParseLimitsHit {
  bool elementDepth = false;     // elements nested deeper than kMaxElementDepth
  bool entityDepth = false;      // entity references nested deeper than kMaxEntityDepth
  bool entityExpansion = false;  // entity values in content past kEntityExpansionAllowance
  bool attribExpansion = false;  // entity values in attribute values past AttribExpansionBudget
  bool styleBudget = false;      // style rules past StyleMatchBudget
};

// One attribute, one CSS declaration merged in from a style rule or style
// attribute, or one internal entity declaration. Name and value view text the
// parser owns (its document buffer or its arena): they stay valid until the
// parser is cleared, reloaded or destroyed, and must not be kept longer.
struct TSvgAttrib {
  std::uint32_t hash = 0;   // NameHash(name)
  std::string_view name;    // as written, case kept
  std::string_view value;   // UTF-8; in attributes of a parsed tree with references expanded
};
using PSvgAttrib = const TSvgAttrib*;

// The rules of one selector that apply to an element, by reference: the
// first `blockCount` declaration blocks of class-style item `item` (those it
// had when the start tag was read), `repeat` times in a row (a class name
// written repeatedly), taking effect just before the element's own record
// `position` (after all of them when it equals their count).
struct TStyleRef {
  std::uint32_t item = 0;
  std::uint32_t blockCount = 0;
  std::uint32_t position = 0;
  std::uint32_t repeat = 1;
};

// An element of the XML tree. The cursor `c` of the parse routines points into
// one contiguous byte buffer, never read at or beyond `endC`, and is advanced.
class TXmlEl {
public:
  explicit TXmlEl(TSvgParser* owner) noexcept;
  TXmlEl(const TXmlEl&) = delete;
  TXmlEl& operator=(const TXmlEl&) = delete;
  virtual ~TXmlEl();

  // Frees the attributes, the children and the text; keeps the owner.
  virtual void Clear();
  // Appends a new empty child with this element's owner and returns it. The
  // children of an element in an arena must all come from here.
  TSvgXmlEl* NewChild();
  // Cursor on the first byte of the name, just after '<'. Reads the name,
  // merges the element-name rule of the class styles, then the attributes.
  virtual bool ParseHeader(const char*& c, const char* endC);
  // Cursor just after the start tag's '>': reads children, text, CDATA,
  // comments, processing instructions (skipped) and entity references up to
  // and including the closing tag.
  // Returns whether the element was closed by its own closing tag. The whole
  // subtree is read here with explicit stacks (no recursion), so the
  // children's content is read by this routine, not by their overrides.
  virtual bool ParseContent(const char*& c, const char* endC);
  // Reads attributes up to '>' or "/>" (sets selfClosed), expanding references
  // in their values (TSvgParser::ExpandAttribValue), then merges class rules,
  // the style attribute and the id rule, in that order.
  virtual bool ParseAttributes(const char*& c, const char* endC);

  // Each returns the new cursor; endC on a missing '=' or quote or an
  // unterminated value. The value is taken literally.
  static const char* ParseAttribName(const char* c, const char* endC, TSvgAttrib& attrib);
  static const char* ParseAttribValue(const char* c, const char* endC, TSvgAttrib& attrib);
  static const char* ParseAttribNameAndValue(const char* c, const char* endC, TSvgAttrib& attrib);

  // Appends one record per CSS declaration "name: value" of `style`; the
  // records view `style`, which must outlive them.
  void ParseStyleAttribute(std::string_view style);

  [[nodiscard]] int AttribCount() const noexcept { return static_cast<int>(attribs.size()); }
  [[nodiscard]] const TSvgAttrib& Attrib(int index) const { return attribs[index]; }

  // Calls `f` with every presentation record of the element in order of
  // precedence, weakest first: the element-name rule, the attributes as
  // written, the class rules (in the order of the class names), the style
  // attribute's declarations, the id rule. The rules' declarations are
  // stored once, in the owner.
  template <typename F>
  void ForEachRecord(F&& f) const;
  // The records of ForEachRecord as one list.
  [[nodiscard]] std::vector<TSvgAttrib> Records() const;

  // Lists and name allocate from the owner's arena (the heap without an owner).
  // The element's own records: its attributes as written, then the
  // declarations of its style attribute. The style rules are in styleRefs.
  std::pmr::vector<TSvgAttrib> attribs;  // in list order; later records win
  std::pmr::vector<TStyleRef> styleRefs;  // by position
  std::pmr::vector<PXmlElChild> childs;  // in document order
  std::pmr::string name;                 // lower-cased (ASCII A-Z only)
  TSvgParser* owner = nullptr;           // not owned
  std::uint32_t hash = 0;                // NameHash(name); 0 for text chunks
  std::string_view text;                 // text content, see ParseContent; views parser-owned text
  bool selfClosed = true;

private:
  friend struct TXmlElDelete;
  friend class TSvgParser;
  bool fInArena = false;
};

// Element of the SVG tree. Text of text and tspan elements arrives as
// anonymous children (empty name, hash 0) whose `text` holds one run of
// character data; a textPath keeps its text in its own `text`.
class TSvgXmlEl : public TXmlEl {
public:
  explicit TSvgXmlEl(TSvgParser* owner) noexcept;
  ~TSvgXmlEl() override;
  void Clear() override;
  bool ParseHeader(const char*& c, const char* endC) override;

  [[nodiscard]] bool IsTextChunk() const noexcept { return hash == 0 && name.empty(); }
};

// The document type declaration; its attributes are the internal entity
// declarations (name, replacement text), in document order.
class TDocTypeEl : public TXmlEl {
public:
  using TXmlEl::TXmlEl;
  bool ParseAttributes(const char*& c, const char* endC) override;
};

// What an element's character data is, as the document model knows it by the
// element's name hash; the parser itself knows no element names.
enum class TContentKind : std::uint8_t {
  ckPlain,       // the element keeps its last run of character data in `text`
  ckTextRuns,    // every run becomes an anonymous child (hash 0) holding it
  ckOwnText,     // the element keeps its runs in `text`, a space before them kept
  ckStyleSheet,  // `text` is a style sheet: its rules apply to the elements after it
};
using TContentKindFn = TContentKind (*)(std::uint32_t elementHash) noexcept;

// Turns the bytes of an SVG document into a tree of TSvgXmlEl. Reusable:
// every load starts with Clear.
class TSvgParser {
public:
  TSvgParser();
  TSvgParser(const TSvgParser&) = delete;
  TSvgParser& operator=(const TSvgParser&) = delete;
  ~TSvgParser();

  void Clear();
  // False when the file does not exist or cannot be read.
  bool LoadFromFile(const std::string& filename);
  // Reads the whole stream from its beginning. False only when reading or
  // parsing failed with an exception; callers test svgTree for a root. An
  // allocation failure is passed on as std::bad_alloc (the parser is then
  // cleared), so that it is reported as such and not as an unreadable document.
  bool LoadFromStream(std::istream& stream);
  // Takes the document bytes directly (same result as LoadFromStream).
  bool LoadFromBuffer(std::string_view bytes);
  // The same without a copy: the tree views `bytes`, which the caller keeps
  // alive and unchanged until the parser is cleared, loads again or is
  // destroyed. A UTF-16 buffer is converted into svgStream instead.
  bool LoadFromBorrowedBuffer(std::string_view bytes);
  // UTF-16 text, converted to UTF-8 without a byte-order mark.
  bool LoadFromString(std::u16string_view str);

  // First entity declaration named `name` (ASCII letter case ignored), or
  // nullptr. Names whose hashes collide stay apart.
  [[nodiscard]] PSvgAttrib FindEntity(std::string_view name) const;

  // Parses svgStream (already normalized) into xmlHeader, docType and svgTree,
  // replacing what an earlier parse left there. The tree views svgStream:
  // change svgStream only to parse it again.
  void ParseDocument();

  // A copy of `text` that lives as long as the current tree.
  std::string_view KeepText(std::string_view text) { return fArena.Keep(text); }
  // The declarations of declaration block `block` of the class styles, as
  // ParseStyleAttribute reads them; empty for a block no element matched.
  // Valid until the next load or Clear.
  [[nodiscard]] std::span<const TSvgAttrib> BlockRecords(std::uint32_t block) const noexcept {
    return block < fBlockRecords.size() ? std::span<const TSvgAttrib>(fBlockRecords[block])
                                        : std::span<const TSvgAttrib>();
  }
  // Declarations read from the blocks of the class styles in the last parse,
  // each block once (however many elements it applies to).
  [[nodiscard]] std::size_t RuleRecordCount() const noexcept { return fRuleRecordCount; }
  // Steps of style matching the last parse took (see StyleMatchBudget).
  [[nodiscard]] std::size_t StyleMatchSteps() const noexcept { return fStyleMatchSteps; }
  // Expands the references in an attribute value: to the internal entities of
  // the document type (nested up to kMaxEntityDepth, within the expansion
  // budget of the document), to the five predefined entities, and numeric
  // character references. Unknown or malformed ones stay as written. An
  // expanded value is kept in the arena. False, with `value` unchanged, when a
  // limit is exceeded.
  bool ExpandAttribValue(std::string_view& value);
  // The limits the last parse ran into.
  [[nodiscard]] const TParseLimitsHit& LimitsHit() const noexcept { return fLimitsHit; }
  // Where the current tree lives.
  [[nodiscard]] TXmlArena& Arena() noexcept { return fArena; }
  // The kind of content of an element; without a function set, every
  // element's content is plain.
  [[nodiscard]] TContentKind ContentKindOf(std::uint32_t elementHash) const noexcept {
    return contentKind ? contentKind(elementHash) : TContentKind::ckPlain;
  }
  // Set by the document model; kept by Clear.
  TContentKindFn contentKind = nullptr;

private:
  TXmlArena fArena;  // first: the members below allocate from it

public:
  std::string svgStream;  // document bytes: UTF-8 or the document's own 8-bit encoding
  TClassStylesList classStyles;
  TXmlEl xmlHeader;
  TDocTypeEl docType;
  // The root; its lists and descendants live in the arena, so the tree must
  // not be moved out of the parser or outlive it.
  std::unique_ptr<TSvgXmlEl> svgTree;

private:
  friend class TXmlEl;  // notes the limits its content parse runs into

  // ParseDocument on `document`, which the tree then views.
  void ParseBytes(std::string_view document);

  // Releases the arena once nothing uses it; sized for the next document.
  void ReleaseTree(std::size_t nextDocumentBytes) noexcept;
  bool AppendExpanded(std::string_view text, int depth, std::string& out);
  // Looks `selector` up in the class styles and refers `el` to its rules,
  // taking effect before own record `position`, within the style-match
  // budget: a rule that does not fit, and all after it, are left out.
  void MatchStyle(TXmlEl& el, std::string_view selector, std::uint32_t position);
  // Takes `steps` from the style-match budget; false (the budget spent and
  // noted) when fewer remain.
  bool TakeStyleSteps(std::size_t steps) noexcept;

  // Bytes of entity values attribute values may still take in this document.
  std::size_t fAttribExpansionBudget = 0;
  TParseLimitsHit fLimitsHit;

  // The declarations of each block of the class styles, by block number,
  // viewing the block's text; read when an element first matches the block.
  std::vector<std::vector<TSvgAttrib>> fBlockRecords;
  std::vector<bool> fBlockRead;
  std::size_t fRuleRecordCount = 0;
  std::size_t fStyleMatchBudget = 0;
  std::size_t fStyleMatchSteps = 0;
  // (name hash, declaration index) of every entity, sorted; equal hashes keep
  // declaration order.
  mutable std::vector<std::pair<std::uint32_t, std::size_t>> fEntityIndex;
  mutable std::size_t fIndexedEntities = 0;
};

template <typename F>
void TXmlEl::ForEachRecord(F&& f) const {
  std::size_t next = 0;  // the next style reference
  const auto rulesBefore = [&](std::size_t position) {
    for (; next < styleRefs.size() && styleRefs[next].position <= position; ++next) {
      const TStyleRef& ref = styleRefs[next];
      const TClassStyleListItem& item = owner->classStyles.Item(static_cast<int>(ref.item));
      for (std::uint32_t r = 0; r < ref.repeat; ++r) {
        for (std::uint32_t b = 0; b < ref.blockCount; ++b) {
          for (const TSvgAttrib& record : owner->BlockRecords(item.Blocks[b])) f(record);
        }
      }
    }
  };
  for (std::size_t i = 0; i < attribs.size(); ++i) {
    rulesBefore(i);
    f(attribs[i]);
  }
  rulesBefore(attribs.size());
}

// Converts a buffer that starts with a UTF-16 byte-order mark (FE FF, FF FE,
// or FF 00) to UTF-8 in place, the mark becoming EF BB BF; leaves any other
// buffer, and buffers of fewer than 4 bytes, unchanged.
void NormalizeEncoding(std::string& buffer);

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Replaces numeric ("&#65;", "&#x41;") and the 109 named character
// references in UTF-8 text; unknown or unterminated ones stay as written.
std::string DecodeCharRefs(std::string_view text);

// Builds the process-wide tables of this module; idempotent and cheap.
void InitXml() noexcept;

}  // namespace engine::svg
