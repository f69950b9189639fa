/*
 * Copies the viewed text unchanged into a string the caller owns.
 */
#include <engine/svg/XmlParser.h>
namespace engine::svg {
std::string DecodeCharRefs(std::string_view text) { return std::string(text); }
}  // namespace engine::svg
