// use, symbol and markers.

#include <engine/svg/Reuse.h>

namespace engine::svg {

// use elements and markers are not drawn yet.
void DrawUse(TDrawContext&, const TUseElement&, TDrawData) {}
std::optional<TRectD> UseBounds(TDrawContext&, const TUseElement&, const TDrawData&) { return TRectD{}; }
void DrawMarkers(TDrawContext&, const TShapeElement&, const TDrawData&) {}
bool MarkerBounds(TDrawContext&, const TShapeElement&, const TDrawData&, TRectD&) { return false; }

}  // namespace engine::svg
