// Text layout and drawing.

#include <engine/svg/TextDrawing.h>

namespace engine::svg {

// Text is not drawn yet.
void DrawText(TDrawContext&, const TShapeElement&, TDrawData) {}
std::optional<TRectD> TextBounds(TDrawContext&, const TShapeElement&, const TDrawData&) { return TRectD{}; }

}  // namespace engine::svg
