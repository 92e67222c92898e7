#include "console/file_errors.h"

#include <cerrno>

#include "console/errors.h"
#include "console/file_names.h"

namespace console {

namespace {

// A folder that cannot be looked at counts as there: the file is what is missing.
bool folder_missing(FileSystem& fs, const std::string& name) {
  const std::string folder = folder_of(name);
  if (folder.empty()) return false;  // the current directory
  const Result<FileStatus> st = fs.stat(folder);
  return st.ok() ? st.value.kind != FileKind::folder : st.error == ENOENT || st.error == ENOTDIR;
}

}  // namespace

int open_error(FileSystem& fs, int err, const std::string& name) {
  switch (err) {
    case ENOENT: return folder_missing(fs, name) ? kPathNotFound : kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case EBUSY:
    case EAGAIN: return kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return kDeviceUnavailable;
    default: return kFileNotFound;
  }
}

int transfer_error(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF: return kPermissionDenied;  // a direction the file was not opened for
    default: return kAccessError;
  }
}

bool access_refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace console
