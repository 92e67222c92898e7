#pragma once
// Helpers for the shop, item and battle item tests: steering the clock-seeded
// draws, filling portal slots from the goods catalogue, and the main screen's
// first line.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "shop/goods.h"
#include "tests/support/game_driver.h"

namespace shoptest {

// Sets the generator to the first state whose draws, made now exactly as the
// game will make them (same virtual time, same bounds, same order), satisfy
// `want`. Call before start, with the clock where the game will draw.
inline void steer_random(testkit::Driver& d, const std::function<bool(console::Runtime&)>& want) {
  console::RandomGenerator& generator = d.runtime().generator();
  for (std::uint32_t state = 0; state < 4096; ++state) {
    generator.random_state = state;
    if (want(d.runtime())) {
      generator.random_state = state;
      return;
    }
  }
  ADD_FAILURE() << "no generator state gives the wanted draws";
}

// The draws of the shop's haze: pairs of draw(15) until they differ.
inline void haze_draws(console::Runtime& rt, float* fg = nullptr, float* bg = nullptr) {
  float f = 0;
  float b = 0;
  do {
    f = rt.random_draw(15);
    b = rt.random_draw(15);
  } while (f == b);
  if (fg) *fg = f;
  if (bg) *bg = b;
}

inline const game::ShopGood& good(const std::string& name) {
  for (const game::ShopGood& g : game::shop_goods) {
    if (g.item_name == name) return g;
  }
  ADD_FAILURE() << "no good " << name;
  return game::shop_goods[0];
}

inline game::PortalSlot slot_with(const std::string& name, float wear_count = 0) {
  const game::ShopGood& g = good(name);
  return {std::string(g.item_name), std::string(g.item_code), g.item_power, wear_count};
}

inline game::HeldItem held(const std::string& name) {
  const game::ShopGood& g = good(name);
  return {std::string(g.item_name), std::string(g.item_code), g.item_power};
}

inline int slot_index(char key) { return static_cast<int>(std::string(game::kSlotKeys).find(key)); }

inline const char* kMainScreenFirstLine = "create 3 spells";

}  // namespace shoptest
