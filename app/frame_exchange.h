#pragma once
// Hands frames from the display thread, which renders them, to the window
// thread, which presents them. Only the rows redrawn since the window last
// took a frame are copied and uploaded.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "console/render.h"

namespace app {

class FrameExchange {
 public:
  FrameExchange();

  // ---- display thread ----------------------------------------------------------
  // Takes over the rows that the renderer's last turn redrew.
  void publish(const console::FrameRenderer& renderer);
  // True once after the window asked for every cell to be rendered anew.
  bool take_redraw_all_request() { return redraw_all_.exchange(false); }

  // ---- window thread -----------------------------------------------------------
  bool has_new_frame() const { return fresh_.load(std::memory_order_acquire); }
  // Calls upload(frame, top_px, bottom_px) with the RGB frame and the rows
  // [top_px, bottom_px) changed since the last take; nothing when no new frame.
  void take(const std::function<void(const std::uint8_t*, int, int)>& upload);
  void request_redraw_all() { redraw_all_.store(true); }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> frame_;
  int top_px_ = console::kFrameHeightPx;
  int bottom_px_ = 0;
  std::atomic<bool> fresh_{false};
  std::atomic<bool> redraw_all_{false};
};

}  // namespace app
