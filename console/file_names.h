#pragma once
// Paths as the file calls see them.
#include <string>

#include "console/file_system.h"

namespace console {

// The folder part of a path: "" for the current folder.
std::string folder_of(const std::string& path);
// The file that `name` stands for: symbolic links followed to the end (the
// last one may point at nothing yet); `name` itself when it is no link, or
// when the links go round in a loop. The error when a link cannot be read.
Result<std::string> link_target(FileSystem& fs, const std::string& name);

}  // namespace console
