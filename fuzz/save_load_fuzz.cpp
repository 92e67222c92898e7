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

namespace {

struct Immediate : console::TimeSource, console::MessageBoxes {
  std::uint32_t ms = 0;
  std::uint32_t process_ms() override { return ms; }
  std::int64_t wall_seconds() override { return ms / 1000; }
  std::optional<std::uint32_t> seconds_of_day(std::int64_t s) override { return s % 86400; }
  void sleep_ms(std::uint32_t n) override { ms += n; }
  void yield_slice(bool) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return true; }
};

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

  Immediate world;
  console::Runtime rt(world, world);
  game::GameState state;
  state.save_files = {"f", text_path, binary_path};
  game::Game g{state, rt};
  const game::Screen next = game::load_game(g);
  if (next.run != game::main_screen) std::abort();
  if (rt.control.error_pending()) std::abort();
  return 0;
}
