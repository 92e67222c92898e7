#pragma once
// The text and colours of a page as tests read them.
#include <string>
#include <vector>

#include "console/text_screen.h"

namespace testkit {

inline std::string row(const console::TextScreen& page, int r) {  // 80 characters
  std::string out;
  for (int c = 1; c <= console::kColumns; ++c) out += static_cast<char>(page.at(r, c).character);
  return out;
}

inline std::string row_trimmed(const console::TextScreen& page, int r) {
  std::string out = row(page, r);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

inline std::vector<std::string> rows_trimmed(const console::TextScreen& page) {  // 25 rows
  std::vector<std::string> rows;
  for (int r = 1; r <= console::kRows; ++r) rows.push_back(row_trimmed(page, r));
  return rows;
}

// Rows joined by '\n', trailing blanks and blank rows at the end trimmed.
inline std::string screen_text(const console::TextScreen& page) {
  std::vector<std::string> rows = rows_trimmed(page);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

inline int foreground(const console::TextScreen& page, int r, int c) {
  return page.at(r, c).attribute & 15;
}
inline int background(const console::TextScreen& page, int r, int c) {
  return (page.at(r, c).attribute >> 4) & 7;
}

}  // namespace testkit
