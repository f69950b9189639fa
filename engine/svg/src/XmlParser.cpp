/*
 * Parse and load calls that return bool answer false without reading their input or moving the
 * caller's text pointer, so a failed call can't be told from its position.
 */
#include <engine/svg/XmlParser.h>
namespace engine::svg {
TXmlEl::TXmlEl(TSvgParser* o) noexcept : owner(o) {}
TXmlEl::~TXmlEl() = default;
void TXmlEl::Clear() {}
bool TXmlEl::ParseHeader(const char*&, const char*) { return false; }
bool TXmlEl::ParseContent(const char*&, const char*) { return false; }
bool TXmlEl::ParseAttributes(const char*&, const char*) { return false; }
// Returning e marks the whole range as consumed, and the attribute is left unwritten.
const char* TXmlEl::ParseAttribName(const char*, const char* e, TSvgAttrib&) { return e; }
const char* TXmlEl::ParseAttribValue(const char*, const char* e, TSvgAttrib&) { return e; }
const char* TXmlEl::ParseAttribNameAndValue(const char*, const char* e, TSvgAttrib&) { return e; }
void TXmlEl::ParseStyleAttribute(std::string_view) {}
// Clear does not touch this flag, so the value set here outlives it.
TSvgXmlEl::TSvgXmlEl(TSvgParser* o) noexcept : TXmlEl(o) { selfClosed = false; }
TSvgXmlEl::~TSvgXmlEl() = default;
void TSvgXmlEl::Clear() {}
bool TSvgXmlEl::ParseHeader(const char*&, const char*) { return false; }
bool TDocTypeEl::ParseAttributes(const char*&, const char*) { return false; }
// The parser is still being built here; TXmlEl's constructor only stores the pointer it gets.
TSvgParser::TSvgParser() : xmlHeader(this), docType(this) {}
TSvgParser::~TSvgParser() = default;
void TSvgParser::Clear() {}
bool TSvgParser::LoadFromFile(const std::string&) { return false; }
bool TSvgParser::LoadFromStream(std::istream&) { return false; }
bool TSvgParser::LoadFromBuffer(std::string_view) { return false; }
bool TSvgParser::LoadFromString(std::u16string_view) { return false; }
// Null means no match, so test the result before using it.
PSvgAttrib TSvgParser::FindEntity(std::uint32_t) const { return nullptr; }
void TSvgParser::ParseDocument() {}
void NormalizeEncoding(std::string&) {}
std::string Utf16ToUtf8(std::u16string_view) { return {}; }
void InitXml() noexcept {}
}  // namespace engine::svg
