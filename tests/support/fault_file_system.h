#pragma once
// The real file system with faults on request: records every call but
// close, can fail one of them or every one of a kind, can write a byte at a
// time, and can stop at one as if the program had died there (from then on
// nothing reaches the files; descriptors close as the operating system would
// close them).
#include <unistd.h>

#include <cerrno>
#include <cstddef>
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

using console::Fd;
using console::Result;

class FaultFileSystem : public console::FileSystem {
 public:
  // The calls so far, e.g. "rename bob save a.dat.new > bob save a.dat";
  // an access call ends in the mode asked ("access . w": r, w, x, or f for
  // F_OK).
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
  // Every call whose record satisfies `match` fails with `err` until heal(),
  // as on a full disk or a read-only mount until someone clears it.
  void fail_every(std::function<bool(const std::string&)> match, int err) {
    std::lock_guard lock(mutex_);
    condition_ = std::move(match);
    condition_errno_ = err;
  }
  void heal() {
    std::lock_guard lock(mutex_);
    condition_ = nullptr;
  }
  // Each write takes one byte at most, as a short write would.
  void short_writes() {
    std::lock_guard lock(mutex_);
    short_writes_ = true;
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

  Result<Fd> open(const std::string& path, int flags, mode_t mode) override {
    if (const int error = pass("open " + path); error != 0) return {{}, error};
    Result<Fd> opened = real().open(path, flags, mode);
    if (!opened.ok()) return opened;
    // Closed through this file system, so that its name is forgotten.
    const int fd = opened.value.release();
    std::lock_guard lock(mutex_);
    names_[fd] = path;
    return {Fd(*this, fd), 0};
  }
  Result<std::size_t> pread(int fd, void* data, std::size_t size, off_t offset) override {
    if (const int error = pass("read " + name(fd)); error != 0) return {0, error};
    return real().pread(fd, data, size, offset);
  }
  Result<std::size_t> write(int fd, const void* data, std::size_t size) override {
    if (const int error = pass("write " + name(fd)); error != 0) return {0, error};
    return real().write(fd, data, write_size(size));
  }
  Result<std::size_t> pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
    if (const int error = pass("write " + name(fd)); error != 0) return {0, error};
    return real().pwrite(fd, data, write_size(size), offset);
  }
  int fchmod(int fd, mode_t mode) override {
    return checked("chmod " + name(fd), [&] { return real().fchmod(fd, mode); });
  }
  int sync(int fd) override {
    return checked("sync " + name(fd), [&] { return real().sync(fd); });
  }
  int close(int fd) override {
    {
      std::lock_guard lock(mutex_);
      names_.erase(fd);
    }
    return real().close(fd);
  }
  int lock(int fd) override {
    return checked("lock " + name(fd), [&] { return real().lock(fd); });
  }
  int rename(const std::string& from, const std::string& to) override {
    return checked("rename " + from + " > " + to, [&] { return real().rename(from, to); });
  }
  int link(const std::string& from, const std::string& to) override {
    return checked("link " + from + " > " + to, [&] { return real().link(from, to); });
  }
  int unlink(const std::string& path) override {
    return checked("unlink " + path, [&] { return real().unlink(path); });
  }
  int sync_folder(const std::string& folder) override {
    return checked("sync folder " + (folder.empty() ? std::string(".") : folder),
                   [&] { return real().sync_folder(folder); });
  }
  Result<console::FileStatus> stat(const std::string& path) override {
    if (const int error = pass("stat " + path); error != 0) return {{}, error};
    return real().stat(path);
  }
  Result<console::FileStatus> lstat(const std::string& path) override {
    if (const int error = pass("lstat " + path); error != 0) return {{}, error};
    return real().lstat(path);
  }
  Result<console::FileStatus> fstat(int fd) override {
    if (const int error = pass("fstat " + name(fd)); error != 0) return {{}, error};
    return real().fstat(fd);
  }
  Result<std::string> readlink(const std::string& path) override {
    if (const int error = pass("readlink " + path); error != 0) return {{}, error};
    return real().readlink(path);
  }
  int access(const std::string& path, int mode) override {
    std::string asked;
    for (const auto& [bit, letter] :
         {std::pair{R_OK, 'r'}, std::pair{W_OK, 'w'}, std::pair{X_OK, 'x'}}) {
      if ((mode & bit) != 0) asked += letter;
    }
    if (asked.empty()) asked = "f";
    return checked("access " + path + " " + asked, [&] { return real().access(path, mode); });
  }

 private:
  static console::FileSystem& real() { return console::posix_file_system(); }

  std::string name(int fd) {
    std::lock_guard lock(mutex_);
    const auto it = names_.find(fd);
    return it == names_.end() ? "fd " + std::to_string(fd) : it->second;
  }

  std::size_t write_size(std::size_t size) {
    std::lock_guard lock(mutex_);
    return short_writes_ && size > 1 ? 1 : size;
  }

  template <typename Call>
  int checked(const std::string& call, Call real_call) {
    const int error = pass(call);
    return error != 0 ? error : real_call();
  }

  // Records the call; the error it fails with, 0 when it happens.
  int pass(const std::string& call) {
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
    if (stopped_) return EIO;
    if (condition_ && condition_(call)) return condition_errno_;
    const bool matched = fail_match_ && fail_match_(call);
    if (fail_at_.erase(index) != 0 || matched) {
      if (matched) fail_match_ = nullptr;
      return fail_errno_;
    }
    return 0;
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<int, std::string> names_;
  std::set<std::size_t> fail_at_;
  std::function<bool(const std::string&)> fail_match_;
  int fail_errno_ = EIO;
  std::function<bool(const std::string&)> condition_;
  int condition_errno_ = EIO;
  bool short_writes_ = false;
  std::optional<std::size_t> stop_at_;
  std::size_t before_at_ = 0;
  std::function<void()> before_;
  bool stopped_ = false;
};

}  // namespace testkit
