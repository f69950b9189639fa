// Clip paths and masks of shapes and groups.

#include <engine/svg/ClipMask.h>

namespace engine::svg {

// Clip paths and masks are not painted yet: a reference to one changes nothing.
bool ClipBounds(TDrawContext&, const TClipPathElement&, const TDrawData&, TRectD&) { return false; }
void ApplyClip(TDrawContext&, const TClipPathElement&, const TDrawData&) {}
bool MaskBounds(TDrawContext&, const TMaskElement&, const TDrawData&, TRectD&) { return false; }
void ApplyMask(TDrawContext&, const TMaskElement&, const TDrawData&) {}

}  // namespace engine::svg
