// Loading an arbitrary pair of save files: the first two bytes give the
// length of the text file, the rest is split between it and the binary file.
// Every error box is answered Yes; the load must end on the main screen.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/runtime.h"
#include "game/screens.h"
#include "tests/support/clocks.h"
#include "tests/support/message_boxes.h"

namespace {

void write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "hellgate-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  const std::string text_path = folder + "/f save a.dat";
  const std::string binary_path = folder + "/f save b.dat";
  if (size < 2) return 0;
  std::size_t text_size = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  if (text_size > size) text_size = size;
  write(text_path, data, text_size);
  write(binary_path, data + text_size, size - text_size);

  testkit::ClockMovedBySleeps clock;
  testkit::BoxesAnswering boxes(true);
  console::Runtime rt(clock, boxes);
  game::GameState state;
  state.save_files = {"f", text_path, binary_path};
  game::Game g{state, rt};
  const game::Screen next = game::load_game(g);
  if (next.run != game::main_screen) std::abort();
  if (rt.control.error_pending()) std::abort();
  return 0;
}
