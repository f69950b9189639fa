// Embedded images.

#include <engine/svg/Images.h>

namespace engine::svg {

// Embedded images are not drawn yet.
void DrawImageElement(TDrawContext&, const TImageElement&, TDrawData) {}
std::optional<TRectD> ImageBounds(TDrawContext&, const TImageElement&, const TDrawData&) { return TRectD{}; }

}  // namespace engine::svg
