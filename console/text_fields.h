#pragma once
// Reading a text file's bytes field by field or line by line, from a
// position that each read moves on.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The next comma- or line-separated field: leading blanks and tabs skipped;
// a field that starts with a double quote runs to the next double quote
// (bytes after it are skipped up to the next comma or line end); otherwise
// it runs to a comma, CR, LF or the end, and trailing blanks and tabs are
// dropped. The comma that ends a field is taken, a line end together with a
// directly following line end byte of the other kind. A byte 26 is the end
// of the bytes wherever it stands. Nothing at the end.
std::optional<std::string> next_text_field(std::string_view bytes, std::size_t& pos);

// The next whole line, every byte as it stands, up to CR LF, a lone CR or
// LF, or the end; the line end is taken. Nothing at the end.
std::optional<std::string> next_text_line(std::string_view bytes, std::size_t& pos);

}  // namespace console
