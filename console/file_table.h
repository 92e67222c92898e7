#pragma once
// The runtime's file table: files opened by number for text input, text
// output or binary access at byte positions. Every failure raises a runtime
// error on the run control (the number that the operating system's answer maps to)
// and leaves variables as described below; nothing throws.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_pair.h"
#include "console/file_system.h"
#include "console/run_control.h"

namespace console {

enum class FileMode { input, output, binary };

class FileTable {
 public:
  explicit FileTable(RunControl& control) : control_(control) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();  // close_all()

  // Every call that changes or reads a file goes through `fs` from now on
  // (the operating system's by default).
  void use_file_system(FileSystem& fs);

  // Whether `name` is a plain file (links followed); nothing (the error
  // raised) when that cannot be told.
  std::optional<bool> file_exists(const std::string& name);

  // Opens `name` and attaches it to `number` (1 or more).
  //   input:  read only; a missing file is error 53.
  //   output: write only; created, or emptied when it exists.
  //   binary: read and write at byte positions; created when missing, never
  //           shortened; falls back to read-only, then write-only access.
  // Errors: number below 1 52; number already open 55; folder missing 76;
  // access refused, a directory or other file that is not a plain one (never
  // waited on), a lock 70; device not ready 68; else 53.
  void open_file(const std::string& name, FileMode mode, int number);

  // ---- replacing a set of files as one (file_pair.h) ------------------------
  // Holds the set `names` (the first name first): takes its lock (busy while
  // another copy of the program holds it: try again later), then settles
  // whatever an earlier commit of the set left (FilePair::hold). Refused
  // (the error raised, nothing held) when that cannot be done or something
  // stands in the way. Held until release_files() or the next hold_files().
  Hold hold_files(const std::vector<std::string>& names);
  // Lets the held set go (nothing when none is held), and with it the
  // numbers of its replacements: a write through one then fails with 52.
  void release_files();
  // Like open_file for output or binary, for a file of the held set: every
  // write goes to a new file beside `name` (binary: starting as a copy of
  // its bytes), and `name` stays untouched until commit_pair puts the new
  // file in its place. close_file and close_all throw such a file away.
  // Errors: the set is not held, an existing `name` that may not be written
  // to or is not a plain file, a new file's name taken 70; else as open_file.
  void open_replacement(const std::string& name, FileMode mode, int number);
  // Puts the new files of the replacements open on `numbers` (every file of
  // the held set, in order) in place as one: afterwards either every one of
  // them is in place, flushed to the device (true), or every old file is as
  // it was (false). The numbers are free afterwards. When a number has no
  // replacement open or a write to one failed, nothing is committed and no
  // further error is raised (the failure was raised where it happened).
  // Errors: a refused flush, link, rename or removal 70 or 75.
  bool commit_pair(const std::vector<int>& numbers);

  // Closes the file attached to `number`; an unused number is ignored.
  void close_file(int number);
  // Closes every file and lets the held set go.
  void close_all();

  // Writes the text's bytes and CR LF. Needs output mode (none open 52,
  // another mode 54); a refused write 70 when access is denied, else 75.
  void write_text_line(int number, const std::string& text);

  // Reads the next field (next_text_field) or the next whole line
  // (next_text_line) of an input file, which is read whole at the first
  // read. At the end of the file the variable is empty and error 62 is
  // raised. Errors: none open 52; another mode 54; a refused read 70 or 75.
  void read_text_field(int number, std::string& variable);
  void read_text_line(int number, std::string& variable);

  // The 4-byte little-endian float at byte offset position - 1 of a binary
  // file. Bytes past the end of the file read as zero. Errors: none open 52;
  // another mode 54; position below 1 63; a refused read 70 or 75.
  void read_bytes_at(int number, long position, float& variable);
  // Writes the value's 4 bytes at offset position - 1, lengthening the file
  // when needed (a gap reads as zero). Errors as read_bytes_at.
  void write_bytes_at(int number, long position, float value);

 private:
  struct OpenFile {
    Fd fd;  // none for a replacement: the held set keeps its new file
    FileMode mode = FileMode::input;
    int pair_slot = -1;  // replacements: the file's place in the held set
    bool write_failed = false;
    bool loaded = false;  // input files: read whole at the first read
    std::string content;
    std::size_t pos = 0;
  };

  void fail(int n) { control_.raise_error(n); }
  void let_go_held();
  OpenFile* file_for(int number, FileMode mode);
  int fd_of(const OpenFile& file) const;
  void discard(OpenFile& file);
  // Input files: the whole content, read at the first read; false (the
  // error raised) when that read fails.
  bool load(OpenFile& file);
  using TextReader = std::optional<std::string> (*)(std::string_view, std::size_t&);
  void read_text(int number, std::string& variable, TextReader next);

  RunControl& control_;
  FileSystem* fs_ = &posix_file_system();
  mutable std::mutex mutex_;
  std::map<int, OpenFile> files_;
  std::unique_ptr<FilePair> held_;
};

}  // namespace console
