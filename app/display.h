#pragma once
// The display thread: every pass (about 16 ms) it looks for a close request,
// feeds the sound stream, and on every second pass renders the page into a
// new frame when something changed. It performs the shutdown: stop the game,
// wait for its acknowledgement, close every file and the sound device, and
// end the process with status 0.
#include <cstdint>

#include "app/frame_exchange.h"
#include "console/runtime.h"

namespace app {

// How often a stopping game is asked whether the shutdown may finish.
constexpr std::uint32_t kStopPollMs = 16;

struct DisplayThread {
  console::Runtime& rt;
  FrameExchange& frames;
  console::SoundOutput& sound_output;
  void (*close_sound)();  // closes the sound device

  [[noreturn]] void run();
  [[noreturn]] void shut_down();
};

}  // namespace app
