// Filter effects of shapes and groups.

#include <engine/svg/Filters.h>

namespace engine::svg {

// Filters are not painted yet: a reference to one changes nothing.
bool FilterRegion(TDrawContext&, const TFilterElement&, const TDrawData&, TRectD&) { return false; }
void ApplyFilter(TDrawContext&, const TFilterElement&, const TDrawData&) {}

}  // namespace engine::svg
