#include "console/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "console/errors.h"
#include "console/file_names.h"

namespace console {

namespace {

bool folder_exists(const std::string& name) {
  const std::string folder = folder_of(name);
  if (folder.empty()) return true;  // the current directory
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int open_error(int err, const std::string& name) {
  switch (err) {
    case ENOENT: return folder_exists(name) ? kFileNotFound : kPathNotFound;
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
    case EBADF: return kPermissionDenied;  // a direction the file was not opened for
    default: return kAccessError;
  }
}

bool access_refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace console
