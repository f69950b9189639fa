/*
 * Holds no styles: adding one or reading a sheet leaves the list untouched, and a lookup reports a
 * miss, as an empty view or as index -1.
 */
#include <engine/svg/ClassStyles.h>
namespace engine::svg {
void TClassStylesList::AddAppendStyle(std::string_view, std::string_view) {}
std::string_view TClassStylesList::GetStyle(std::string_view) { return {}; }
void TClassStylesList::Preallocate(int) {}
void TClassStylesList::Clear() noexcept {}
int TClassStylesList::Find(std::string_view) { return -1; }
void TClassStylesList::Grow(int) {}
void TClassStylesList::InsertIntoBucket(int) noexcept {}
void ReadStyleSheet(std::string_view, TClassStylesList&) {}
bool SameTextIgnoringCase(std::string_view, std::string_view) noexcept { return false; }
}  // namespace engine::svg
