// The commit marker: any bytes may lie beside a save. Whatever decodes
// encodes to a marker that decodes to the same files again, and never names
// more files than a marker may hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/pair_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto files = console::decode_marker(bytes);
  if (!files) return 0;
  if (files->empty() || files->size() > console::kMaxMarkedFiles) std::abort();
  // The first form has no old contents; the current form writes them.
  auto current = *files;
  for (console::MarkedFile& f : current) {
    if (!f.old_content) f.old_content = console::Content{};
  }
  if (console::decode_marker(console::encode_marker(current)) != current) std::abort();
  return 0;
}
