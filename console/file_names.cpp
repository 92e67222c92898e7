#include "console/file_names.h"

#include <cerrno>
#include <utility>

namespace console {

namespace {
constexpr int kMaxLinkHops = 40;
}  // namespace

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

Result<std::string> link_target(FileSystem& fs, const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    const Result<FileStatus> st = fs.lstat(path);
    if (st.error == ENOENT || st.error == ENOTDIR) return {path, 0};
    if (!st.ok()) return {{}, st.error};
    if (st.value.kind != FileKind::link) return {path, 0};
    Result<std::string> next = fs.readlink(path);
    if (!next.ok()) return next;
    if (next.value.empty()) return {{}, ENOENT};
    if (next.value.front() != '/') {
      const std::string folder = folder_of(path);
      if (!folder.empty()) next.value = (folder == "/" ? "" : folder) + "/" + next.value;
    }
    path = std::move(next.value);
  }
  return {name, 0};  // a loop: the name fails as it would anyway
}

}  // namespace console
