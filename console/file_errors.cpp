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
    case ELOOP:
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
    case 0: return 0;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF:  // a direction the file was not opened for
    // Something that is no plain file stands under the name, or in the way.
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
    case EEXIST: return kPermissionDenied;
    default: return kAccessError;
  }
}

bool access_refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

bool locks_unsupported(int err) {
  // EOPNOTSUPP is ENOTSUP here.
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

}  // namespace console
