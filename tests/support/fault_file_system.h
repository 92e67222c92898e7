#pragma once
// The real file system with faults on request: records every call but
// close, can fail one of them, and can stop at one as if the program had
// died there (from then on nothing reaches the files; descriptors close as
// the operating system would close them).
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/file_system.h"

namespace testkit {

class FaultFileSystem : public console::FileSystem {
 public:
  // The calls so far, e.g. "rename bob save a.dat.new > bob save a.dat".
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The call with index k (counted from 0) fails with `err`; may be asked
  // for several calls.
  void fail_call(std::size_t k, int err) {
    std::lock_guard lock(mutex_);
    fail_at_.insert(k);
    fail_errno_ = err;
  }
  // The first call whose record satisfies `match` fails with `err`.
  void fail_first(std::function<bool(const std::string&)> match, int err) {
    std::lock_guard lock(mutex_);
    fail_match_ = std::move(match);
    fail_errno_ = err;
  }
  // The program dies at call k: neither it nor any later call happens.
  void stop_at(std::size_t k) {
    std::lock_guard lock(mutex_);
    stop_at_ = k;
  }
  // `act` runs just before call k, as something else would happen between
  // two calls (another copy of the program, say); calls it makes itself are
  // neither recorded nor faulted.
  void before_call(std::size_t k, std::function<void()> act) {
    std::lock_guard lock(mutex_);
    before_at_ = k;
    before_ = std::move(act);
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  int open(const std::string& path, int flags, mode_t mode) override {
    if (!pass("open " + path)) return -1;
    const int fd = real().open(path, flags, mode);
    std::lock_guard lock(mutex_);
    if (fd >= 0) names_[fd] = path;
    return fd;
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    return pass("read " + name(fd)) ? real().read(fd, data, size) : -1;
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    return pass("read " + name(fd)) ? real().pread(fd, data, size, offset) : -1;
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return pass("write " + name(fd)) ? real().write(fd, data, size) : -1;
  }
  ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    return pass("write " + name(fd)) ? real().pwrite(fd, data, size, offset) : -1;
  }
  int fchmod(int fd, mode_t mode) override {
    return pass("chmod " + name(fd)) ? real().fchmod(fd, mode) : -1;
  }
  int sync(int fd) override { return pass("sync " + name(fd)) ? real().sync(fd) : -1; }
  int close(int fd) override {
    {
      std::lock_guard lock(mutex_);
      names_.erase(fd);
    }
    return real().close(fd);
  }
  int lock(int fd) override { return pass("lock " + name(fd)) ? real().lock(fd) : -1; }
  int rename(const std::string& from, const std::string& to) override {
    return pass("rename " + from + " > " + to) ? real().rename(from, to) : -1;
  }
  int link(const std::string& from, const std::string& to) override {
    return pass("link " + from + " > " + to) ? real().link(from, to) : -1;
  }
  int unlink(const std::string& path) override {
    return pass("unlink " + path) ? real().unlink(path) : -1;
  }
  int sync_folder(const std::string& folder) override {
    return pass("sync folder " + (folder.empty() ? std::string(".") : folder))
               ? real().sync_folder(folder)
               : -1;
  }

 private:
  static console::FileSystem& real() { return console::posix_file_system(); }

  std::string name(int fd) {
    std::lock_guard lock(mutex_);
    const auto it = names_.find(fd);
    return it == names_.end() ? "fd " + std::to_string(fd) : it->second;
  }

  // Records the call; false (with errno set) when it must not happen.
  bool pass(const std::string& call) {
    std::function<void()> act;
    {
      std::lock_guard lock(mutex_);
      if (before_ && before_at_ == calls_.size()) act = std::exchange(before_, nullptr);
    }
    if (act) act();
    std::lock_guard lock(mutex_);
    const std::size_t index = calls_.size();
    calls_.push_back(call);
    if (stop_at_ && index >= *stop_at_) stopped_ = true;
    if (stopped_) {
      errno = EIO;
      return false;
    }
    const bool matched = fail_match_ && fail_match_(call);
    if (fail_at_.erase(index) != 0 || matched) {
      if (matched) fail_match_ = nullptr;
      errno = fail_errno_;
      return false;
    }
    return true;
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<int, std::string> names_;
  std::set<std::size_t> fail_at_;
  std::function<bool(const std::string&)> fail_match_;
  int fail_errno_ = EIO;
  std::optional<std::size_t> stop_at_;
  std::size_t before_at_ = 0;
  std::function<void()> before_;
  bool stopped_ = false;
};

}  // namespace testkit
