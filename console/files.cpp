// Placeholder file table; replaced by the real file operations.
#include "console/files.h"

namespace console {
FileTable::~FileTable() = default;
bool FileTable::file_exists(const std::string&) { return false; }
void FileTable::open_file(const std::string&, FileMode, int) {}
void FileTable::close_file(int) {}
void FileTable::close_all() {}
void FileTable::write_text_line(int, const std::string&) {}
void FileTable::read_text_field(int, std::string& variable) { variable.clear(); }
void FileTable::read_bytes_at(int, long, float& variable) { variable = 0; }
void FileTable::write_bytes_at(int, long, float) {}
}  // namespace console
