// The hand-over of frames from the display thread to the window thread: every
// row redrawn since the last take reaches the window, once, and a frame
// published while the window takes one is never torn or lost.
#include "app/frame_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "console/render.h"
#include "console/text_screen.h"

namespace {

using app::FrameExchange;
using console::Cell;
using console::FrameRenderer;
using console::TextScreen;

constexpr std::size_t kRowBytes = console::kFrameWidthPx * 3;

// The window's side: a copy of the frame that takes update row by row, as the
// texture upload does.
struct Window {
  std::vector<std::uint8_t> shown = std::vector<std::uint8_t>(kRowBytes * console::kFrameHeightPx);
  int uploads = 0;
  int top_px = -1;
  int bottom_px = -1;

  void take(FrameExchange& frames) {
    frames.take([this](const std::uint8_t* frame, int top, int bottom) {
      ++uploads;
      top_px = top;
      bottom_px = bottom;
      std::copy(frame + top * kRowBytes, frame + bottom * kRowBytes,
                shown.data() + top * kRowBytes);
    });
  }
};

void render_and_publish(FrameRenderer& renderer, const TextScreen& page, FrameExchange& frames) {
  ASSERT_TRUE(renderer.render(page));
  frames.publish(renderer);
}

TEST(FrameExchange, TakesNothingUntilAFrameIsPublishedAndEachFrameOnce) {
  FrameExchange frames;
  Window window;
  EXPECT_FALSE(frames.has_new_frame());
  window.take(frames);
  EXPECT_EQ(window.uploads, 0);

  TextScreen page;
  page.at(1, 1) = Cell{'A', 0x1E};
  FrameRenderer renderer;
  render_and_publish(renderer, page, frames);
  EXPECT_TRUE(frames.has_new_frame());
  window.take(frames);
  EXPECT_EQ(window.uploads, 1);
  EXPECT_EQ(window.top_px, 0);
  EXPECT_EQ(window.bottom_px, console::kFrameHeightPx);
  EXPECT_EQ(window.shown, renderer.frame());

  EXPECT_FALSE(frames.has_new_frame());
  window.take(frames);
  EXPECT_EQ(window.uploads, 1);
}

TEST(FrameExchange, OneTakeUploadsTheRowsOfEveryFramePublishedSinceTheLast) {
  FrameExchange frames;
  Window window;
  TextScreen page;
  FrameRenderer renderer;
  render_and_publish(renderer, page, frames);
  window.take(frames);

  page.at(20, 7) = Cell{'z', 0x4F};  // frame rows [304, 320)
  render_and_publish(renderer, page, frames);
  page.at(3, 70) = Cell{'q', 0x2C};  // frame rows [32, 48)
  render_and_publish(renderer, page, frames);
  page.at(9, 40) = Cell{'k', 0x1E};  // frame rows [128, 144), inside the range
  render_and_publish(renderer, page, frames);
  window.take(frames);
  EXPECT_EQ(window.uploads, 2);
  EXPECT_EQ(window.top_px, 32);
  EXPECT_EQ(window.bottom_px, 320);
  EXPECT_EQ(window.shown, renderer.frame());

  page.at(12, 1) = Cell{'m', 0x07};  // the range starts afresh after a take
  render_and_publish(renderer, page, frames);
  window.take(frames);
  EXPECT_EQ(window.top_px, 176);
  EXPECT_EQ(window.bottom_px, 192);
  EXPECT_EQ(window.shown, renderer.frame());
}

TEST(FrameExchange, ARedrawAllRequestIsHandedOverOnce) {
  FrameExchange frames;
  EXPECT_FALSE(frames.take_redraw_all_request());
  frames.request_redraw_all();
  frames.request_redraw_all();
  EXPECT_TRUE(frames.take_redraw_all_request());
  EXPECT_FALSE(frames.take_redraw_all_request());
}

// The display thread renders a changing page and publishes every frame while
// the window thread takes frames and now and then asks for a full redraw, as
// the program's two threads do. Once the display thread is done, one more take
// leaves the window showing exactly its last frame.
TEST(FrameExchange, TheWindowEndsOnTheLastFrameTheDisplayThreadPublished) {
  constexpr int kFrames = 100;
  FrameExchange frames;
  FrameRenderer renderer;
  std::atomic<bool> done{false};

  std::thread display([&] {
    TextScreen page;
    for (int i = 0; i < kFrames; ++i) {
      page.at(1 + i % console::kRows, 1 + (i * 7) % console::kColumns) =
          Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(1 + i % 15)};
      if (frames.take_redraw_all_request()) renderer.redraw_all();
      if (renderer.render(page)) frames.publish(renderer);
    }
    done.store(true);
  });

  Window window;
  for (int turn = 0;; ++turn) {
    const bool finished = done.load();
    if (turn % 16 == 0) frames.request_redraw_all();
    window.take(frames);
    if (finished) break;
    std::this_thread::yield();
  }
  display.join();
  EXPECT_GE(window.uploads, 1);
  EXPECT_TRUE(window.shown == renderer.frame()) << "the window shows a stale or torn frame";
}

}  // namespace
