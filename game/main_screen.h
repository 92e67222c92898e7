#pragma once
// The main screen's parts, for the screens that share its loop and for tests.
#include "game/screen_flow.h"

namespace game {

// Polls keys until one of "1" to "8" arrives and returns that key's screen;
// every pass first runs store_rebuild_tick.
Screen main_key_loop(Game& g);

// One pass of the store rebuild timer: while the store is demolished, every
// 2000th pass is one rebuild step, and 100 steps make it whole again.
void store_rebuild_tick(StoreState& store);

}  // namespace game
