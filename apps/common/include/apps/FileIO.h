#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace apps {

// A file that could not be opened, read or written; the message names the file
// and the system's reason.
class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The whole content of `path`. Raises EFileError when it cannot be opened or read,
// or when it is larger than `maxBytes`.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// Writes `data` to a new temporary file beside `path` and renames it to `path`,
// so that `path` holds either its old content or all of `data`. Raises EFileError.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

}  // namespace apps
