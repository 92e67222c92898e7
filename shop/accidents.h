#pragma once
// Store accidents.
#include "game/screen_flow.h"

namespace game {

// After a purchase (gold paid, the good in `held`): a confused player in the
// burning incense may lose the good in an accident; otherwise the purchase
// goes on to finish_purchase.
Screen roll_store_accident(Game& g);

}  // namespace game
