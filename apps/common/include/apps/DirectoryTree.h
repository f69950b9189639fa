#pragma once

#include <string>

namespace apps {

struct TDeleteCounts {
  int Directories = 0;  // directories removed
  int Files = 0;        // files removed
  int Failures = 0;     // files or directories that could not be removed
};

// Deletes the directory `path` with everything in it, deepest first: in each
// directory the subdirectories, then the files (made writable first); a directory
// is removed once all its files are gone. Symbolic links are removed as files and
// never followed, so nothing outside the tree is touched. A missing `path` gives
// all zero counts; a `path` that is no directory (a link to one included) one failure.
TDeleteCounts DeleteDirectoryTree(const std::string& path);

}  // namespace apps
