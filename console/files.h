#pragma once
// The runtime's file table: files opened by number for text input, text
// output or binary access at byte positions.
#include <string>

#include "console/flags.h"

namespace console {

enum class FileMode { input, output, binary };

class FileTable {
 public:
  explicit FileTable(RuntimeFlags& flags) : flags_(flags) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  bool file_exists(const std::string& name);
  void open_file(const std::string& name, FileMode mode, int number);
  void close_file(int number);
  void close_all();
  void write_text_line(int number, const std::string& text);
  void read_text_field(int number, std::string& variable);
  void read_bytes_at(int number, long position, float& variable);
  void write_bytes_at(int number, long position, float value);

 private:
  RuntimeFlags& flags_;
};

}  // namespace console
