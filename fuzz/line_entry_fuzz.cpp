// Typed lines: any byte sequence, for a text and for a number variable. An
// accepted number is finite, and every kept entry is one the check accepts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/line_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  for (console::EntryKind kind : {console::EntryKind::text, console::EntryKind::number}) {
    const auto value = console::check_entry(entry, kind);
    if (value && kind == console::EntryKind::number && !std::isfinite(value->number)) std::abort();

    console::LineEntry line(kind);
    for (char byte : entry) {
      if (line.handle(byte) == console::EntryEffect::enter) break;
      while (line.take_queued_blank()) line.handle(' ');
      if (line.text().size() > console::LineEntry::kMaxBytes) std::abort();
      if (!console::check_entry(line.text(), kind)) std::abort();
    }
  }
  return 0;
}
