#include "app/display.h"

#include <cstdlib>

namespace app {

void DisplayThread::run() {
  console::FrameRenderer renderer;
  for (unsigned pass = 0;; ++pass) {
    rt.time().sleep_ms(15);
    rt.time().sleep_ms(1);
    if (rt.flags.close_requested.load()) shut_down();
    console::feed_sound(rt, sound_output, rt.time().process_ms());
    if (pass % 2 != 0) continue;
    if (frames.take_redraw_all_request()) renderer.redraw_all();
    if (renderer.render(rt.snapshot())) frames.publish(renderer);
  }
}

void DisplayThread::shut_down() {
  rt.flags.stop_requested.store(true);
  rt.flags.event_pending.store(true);
  while (!rt.flags.game_acknowledged.load() || !rt.flags.timer_acknowledged.load()) {
    rt.time().sleep_ms(16);
  }
  rt.files().close_all();
  close_sound();
  // The window thread and the parked game thread end with the process.
  std::_Exit(0);
}

}  // namespace app
