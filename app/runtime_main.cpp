#include "app/runtime_main.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "app/display.h"
#include "app/message_box.h"
#include "app/openal_output.h"
#include "app/window.h"
#include "app/x_connection.h"
#include "console/real_time.h"
#include "game/screen_flow.h"

namespace app {

namespace {

struct SoundDevice {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
};
SoundDevice sound;

void close_sound() {
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(sound.context);
  alcCloseDevice(sound.device);
}

[[noreturn]] void fail(int status, const char* why) {
  std::fprintf(stderr, "hellgate: %s\n", why);
  std::_Exit(status);
}

void open_sound() {
  sound.device = alcOpenDevice(nullptr);
  if (sound.device == nullptr) fail(111, "no sound device can be opened");
  sound.context = alcCreateContext(sound.device, nullptr);
  if (sound.context == nullptr || !alcMakeContextCurrent(sound.context)) {
    fail(222, "no sound context can be made on the sound device");
  }
  alListener3f(AL_POSITION, 0, 0, 0);
  alListener3f(AL_VELOCITY, 0, 0, 0);
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  // A library that ends the process at start-up (freeglut without a display)
  // leaves the device closed rather than complaining about it.
  std::atexit(close_sound);
}

// The save files are named relative to the program's folder.
void enter_program_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  std::string folder(path, static_cast<std::size_t>(length));
  const auto cut = folder.find_last_of('/');
  if (cut == std::string::npos) return;
  folder.resize(cut == 0 ? 1 : cut);
  if (chdir(folder.c_str()) != 0) std::perror("hellgate: cannot enter the program's folder");
}

// For a thread whose work is done while the process goes on.
[[noreturn]] void sleep_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Memory running out anywhere: the critical box, then the end at once. A
// reserve is given back first so that the box itself can be made.
constexpr std::size_t kMemoryReserveBytes = 1 << 20;
char* memory_reserve = nullptr;
std::atomic<bool> out_of_memory{false};

void on_out_of_memory() {
  if (out_of_memory.exchange(true)) sleep_forever();
  delete[] memory_reserve;
  memory_reserve = nullptr;
  show_box("Critical Error #1", "Out of memory", BoxButtons::ok);
  std::_Exit(0);
}

// A lost X server ends the program with status 1, but a save that is being
// written finishes first, as it does when the window is closed. The game
// thread itself (lost in a message box) cannot go on, and ends at once.
std::atomic<console::Runtime*> the_runtime{nullptr};
thread_local bool on_game_thread = false;
constexpr auto kLostServerWaitLimit = std::chrono::seconds(10);

void let_the_game_stop() {
  console::Runtime* rt = the_runtime.load();
  if (rt == nullptr || on_game_thread) return;
  rt->control.request_stop();
  const auto deadline = std::chrono::steady_clock::now() + kLostServerWaitLimit;
  while (!rt->control.shutdown_may_finish() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
  }
}

}  // namespace

void runtime_main(int argc, char** argv) {
  install_x_error_guard(let_the_game_stop);
  memory_reserve = new char[kMemoryReserveBytes];
  std::set_new_handler(on_out_of_memory);

  open_sound();
  enter_program_folder();

  // Everything below lives until the process ends; nothing is destroyed.
  auto* time = new console::RealTime;
  auto* boxes = new XMessageBoxes;
  auto* rt = new console::Runtime(*time, *boxes, game::kSourceFiles);
  rt->take_clock_origin();

  auto* state = new game::GameState;
  the_runtime = rt;
  std::thread([rt, state] {
    on_game_thread = true;
    try {
      game::game_procedure(*state, *rt);
      rt->control.request_close();
      rt->control.acknowledge();
    } catch (const console::GameStopped&) {
      // park() acknowledged; the process ends underneath.
    }
  }).detach();

  auto* frames = new FrameExchange;
  auto* output = new OpenAlOutput;
  auto* display = new DisplayThread{*rt, *frames, *output, close_sound};
  std::thread([display] { display->run(); }).detach();

  if (!init_display_mode(argc, argv)) {
    fail(1, "no display mode with RGBA, double buffer, depth buffer and multisampling");
  }
  run_window(*rt, *frames);
  // The window was closed: the display thread ends the process.
  sleep_forever();
}

}  // namespace app
