/*
 * Splits a path into its folder part and follows chains of symbolic links by hand, giving the
 * final path, or giving the name unchanged when a link cannot be read or the links loop.
 */
#include "console/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace console {

namespace {
constexpr int kMaxLinkHops = 40;
}  // namespace

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string link_target(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string next(buffer, static_cast<std::size_t>(n));
    // A relative link target is read against the link's own folder: "saves/a" pointing at "b"
    // becomes "saves/b", and "/a" pointing at "b" becomes "/b".
    if (next.front() != '/') {
      const std::string folder = folder_of(path);
      if (!folder.empty()) next.insert(0, folder == "/" ? "/" : folder + "/");
    }
    path = std::move(next);
  }
  return name;  // a loop: the name fails as it would anyway
}

}  // namespace console
