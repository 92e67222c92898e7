// The display thread's rendering turn: a full page, and a page that did not
// change, beside the cost of filling the renderer's frame with one value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/render.h"

namespace {

console::TextScreen busy_page() {
  console::TextScreen page;
  for (int i = 0; i < console::kColumns * console::kRows; ++i) {
    page.cells[i] =
        console::Cell{static_cast<std::uint8_t>(33 + i % 90), static_cast<std::uint8_t>(i % 128)};
  }
  return page;
}

// The floor for a full page: every byte of a frame of the renderer's size and
// layout (640 x 400, 3 bytes a pixel) written once with one value.
void BM_FillFrame(benchmark::State& state) {
  const console::FrameRenderer renderer;
  std::vector<std::uint8_t> frame(renderer.frame().size());
  std::uint8_t value = 0;
  for (auto _ : state) {
    std::memset(frame.data(), ++value, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_FillFrame);

void BM_FullPage(benchmark::State& state) {
  const console::TextScreen page = busy_page();
  console::FrameRenderer renderer;
  for (auto _ : state) {
    renderer.redraw_all();
    benchmark::DoNotOptimize(renderer.render(page));
  }
  state.SetItemsProcessed(state.iterations() * console::kColumns * console::kRows);
}
BENCHMARK(BM_FullPage);

void BM_UnchangedPage(benchmark::State& state) {
  const console::TextScreen page = busy_page();
  console::FrameRenderer renderer;
  renderer.render(page);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(page));
}
BENCHMARK(BM_UnchangedPage);

}  // namespace

BENCHMARK_MAIN();
