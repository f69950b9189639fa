// Gradients and patterns as paint servers.

#include <engine/svg/PaintServers.h>

namespace engine::svg {

// Gradient and pattern painting are not part of the engine yet: a paint
// server reference leaves the fill or stroke undrawn.
const IPaintServer* PaintServerOf(const TFillElement&) { return nullptr; }

}  // namespace engine::svg
