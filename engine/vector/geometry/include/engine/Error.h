#pragma once

#include <stdexcept>

namespace engine {

// The one exception type of the engine. It carries a fixed, user-visible
// message (for example "Raster32 error: the image is too large.") and is
// caught once per file by the programs.
class EEngineError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
