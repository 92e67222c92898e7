#include "app/display.h"

#include <cstdlib>

namespace app {

namespace {
// One pass sleeps twice, about 16 ms in all.
constexpr std::uint32_t kPassSleepMs = 15;
constexpr std::uint32_t kPassSecondSleepMs = 1;
constexpr unsigned kPassesPerRender = 2;
}  // namespace

void DisplayThread::run() {
  console::FrameRenderer renderer;
  for (unsigned pass = 0;; ++pass) {
    rt.time().sleep_ms(kPassSleepMs);
    rt.time().sleep_ms(kPassSecondSleepMs);
    if (rt.control.close_requested()) shut_down();
    rt.sound().feed(sound_output, rt.time().process_ms());
    if (pass % kPassesPerRender != 0) continue;
    if (frames.take_redraw_all_request()) renderer.redraw_all();
    if (renderer.render(rt.snapshot())) frames.publish(renderer);
  }
}

void DisplayThread::shut_down() {
  rt.control.request_stop();
  while (!rt.control.shutdown_may_finish()) rt.time().sleep_ms(kStopPollMs);
  rt.files().close_all();
  close_sound();
  // The window thread and the parked game thread end with the process.
  std::_Exit(0);
}

}  // namespace app
