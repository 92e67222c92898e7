// The display thread's rendering turn: a full page, and a page that did not change.
#include <benchmark/benchmark.h>

#include "console/render.h"

namespace {

console::TextScreen busy_page() {
  console::TextScreen page;
  for (int i = 0; i < console::kColumns * console::kRows; ++i) {
    page.cells[i] = console::Cell{static_cast<std::uint8_t>(33 + i % 90),
                                  static_cast<std::uint8_t>(i % 128)};
  }
  return page;
}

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
