#pragma once
// The runtime's file table: files opened by number for text input, text
// output or binary access at byte positions. Every failure raises a runtime
// error on the run control (the number that the operating system's answer maps to)
// and leaves variables as described below; nothing throws.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "console/run_control.h"

namespace console {

enum class FileMode { input, output, binary };

class FileTable {
 public:
  explicit FileTable(RunControl& control) : flags_(control) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();  // close_all()

  // True when `name` exists and is not a directory. Never fails.
  bool file_exists(const std::string& name);

  // Opens `name` and attaches it to `number` (1 or more).
  //   input:  read only; a missing file is error 53.
  //   output: write only; created, or emptied when it exists.
  //   binary: read and write at byte positions; created when missing, never
  //           shortened; falls back to read-only, then write-only access.
  // Errors: number below 1 52; number already open 55; folder missing 76;
  // access refused, a directory, a lock 70; device not ready 68; else 53.
  void open_file(const std::string& name, FileMode mode, int number);

  // Like open_file for output or binary, but every write goes to a new file
  // beside `name` (binary: starting as a copy of the bytes of `name`), and
  // `name` stays untouched until commit_file renames the new file over it.
  // close_file and close_all throw such a file away. An existing `name` that
  // may not be written to is refused with 70, as an open for writing would be.
  void open_replacement(const std::string& name, FileMode mode, int number);
  // Completes a replacement: flushes it to the device and renames it over
  // its name; a plain file is just closed. Afterwards the number is free.
  // Errors: nothing open 52; a refused flush or rename 70 or 75 (the new
  // file is then removed).
  void commit_file(int number);

  // Closes the file attached to `number`; an unused number is ignored.
  void close_file(int number);
  void close_all();

  // Writes the text's bytes and CR LF. Needs output mode (none open 52,
  // another mode 54); a refused write 70 when access is denied, else 75.
  void write_text_line(int number, const std::string& text);

  // Reads the next comma- or line-separated field of an input file:
  // leading blanks and tabs skipped; at the end of the file the variable is
  // empty and error 62 is raised; a field that starts with a double quote
  // runs to the next double quote (bytes after it are skipped up to the next
  // comma or line end); otherwise it runs to a comma, CR, LF or the end, and
  // trailing blanks and tabs are dropped. The comma that ends a field is
  // consumed, a line end together with a directly following line end byte of
  // the other kind. A byte 26 is the end of the file wherever it stands.
  // Errors: none open 52; another mode 54; a refused read 70 or 75.
  void read_text_field(int number, std::string& variable);

  // Reads the next whole line of an input file, every byte as it stands, up
  // to CR LF, a lone CR or LF, or the end of the file; the line end is
  // consumed. At the end of the file the variable is empty and error 62 is
  // raised. Errors otherwise as read_text_field.
  void read_text_line(int number, std::string& variable);

  // The 4-byte little-endian float at byte offset position - 1 of a binary
  // file. Bytes past the end of the file read as zero. Errors: none open 52;
  // another mode 54; position below 1 63; a refused read 70 or 75.
  void read_bytes_at(int number, long position, float& variable);
  // Writes the value's 4 bytes at offset position - 1, lengthening the file
  // when needed (a gap reads as zero). Errors as read_bytes_at.
  void write_bytes_at(int number, long position, float value);

  // How many runtime errors this table has raised so far.
  unsigned long failures() const;

 private:
  struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::input;
    std::string replaces;      // replacement files: the name to commit to
    std::string staging_name;  // replacement files: the new file's name
    std::vector<unsigned char> buffer;  // input files: bytes read ahead
    std::size_t buffer_pos = 0;
    bool at_end = false;
  };

  void fail(int n);
  OpenFile* file_for(int number, FileMode mode);
  void discard(OpenFile& file);
  // Input files: the next byte without taking it, or -1 at the end (a byte
  // 26 counts as the end when eof_26 is set) or after a failed read.
  int peek_byte(OpenFile& file, bool eof_26);
  void skip_line_end(OpenFile& file, int first, bool pair_either_way);

  RunControl& flags_;
  mutable std::mutex mutex_;
  std::map<int, OpenFile> files_;
  unsigned long failures_ = 0;
};

}  // namespace console
