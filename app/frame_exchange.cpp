/*
 * Carries rendered rows from the display thread to the window thread through one shared RGB buffer
 * guarded by a mutex, with the changed band kept as a top and bottom pixel row.
 */
#include "app/frame_exchange.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {
constexpr std::size_t kRowBytes = console::kFrameWidthPx * 3;
}

FrameExchange::FrameExchange() : frame_(kRowBytes * console::kFrameHeightPx, 0) {}

void FrameExchange::publish(const console::FrameRenderer& renderer) {
  const int top = renderer.dirty_top_px();
  const int bottom = renderer.dirty_bottom_px();
  if (bottom <= top) return;
  std::lock_guard lock(mutex_);
  std::memcpy(&frame_[top * kRowBytes], &renderer.frame()[top * kRowBytes],
              (bottom - top) * kRowBytes);
  // Widening keeps rows the window has not taken yet: the bands 10–20 and then 50–60 give 10–60.
  top_px_ = std::min(top_px_, top);
  bottom_px_ = std::max(bottom_px_, bottom);
  fresh_.store(true, std::memory_order_release);
}

void FrameExchange::take(const std::function<void(const std::uint8_t*, int, int)>& upload) {
  std::lock_guard lock(mutex_);
  if (!fresh_.load(std::memory_order_acquire)) return;
  upload(frame_.data(), top_px_, bottom_px_);
  top_px_ = console::kFrameHeightPx;
  bottom_px_ = 0;
  fresh_.store(false, std::memory_order_release);
}

}  // namespace app
