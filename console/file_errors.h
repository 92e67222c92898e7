#pragma once
// What the operating system's answer to a file call (errno) means as a
// runtime error number.
#include <string>

#include "console/file_system.h"

namespace console {

// A failed open of `name`: a missing file 53, a missing folder 76, access
// refused, a busy file or a link loop 70, a device not there 68, anything else 53.
int open_error(FileSystem& fs, int err, const std::string& name);
// A failed read, write, flush, rename, link or removal: 70 when access is
// refused (a read-only medium too) or something that is no plain file is in
// the way (a folder, a link loop, a name taken), else 75; none (0) for 0.
int transfer_error(int err);
// Access refused: the file or the medium may not be written (or read).
bool access_refused(int err);
// The file system takes no locks at all (a network share without its lock
// service, say): not another copy's lock.
bool locks_unsupported(int err);

}  // namespace console
