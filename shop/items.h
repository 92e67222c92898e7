#pragma once
// The slot list and the item effects shared by the item screen, the battle's
// item list and the put screen.
#include <string>

#include "game/screen_flow.h"

namespace game {

enum class SlotListUser { item_screen, battle_items, put_screen };

// Clears the screen and lists the 24 portal slots with their goods: slots q
// to s on rows 2 to 13 at column 1, d to b on rows 1 to 12 at column 30, the
// user's title on row 1. The item screen and the battle's item list then
// print their two banner lines on rows 14 and 15 (cursor left on row 16);
// the put screen leaves the cursor on row 13. Sets no colour.
void slot_list(Game& g, SlotListUser user);

// The slot selected by a key, or -1 when the key is no slot key.
int slot_of_key(const std::string& key);

// The key poll of the item screen and the battle's item list: polls until
// space (returns -1) or a slot key (returns its slot), keeping the key in `key`.
int poll_slot_or_space(Game& g);

// Copies a slot's good (name, code, power) into `held`.
void take_into_held(Game& g, const PortalSlot& slot);

// Empties a portal slot's good (name, code, power); its wear_count stays.
void empty_slot(PortalSlot& slot);

// Applies the effect of held.item_code when it is one of "hp", "fhp", "mp",
// "fmp", "dot", "wke", "ncon" and prints its line (or "no effect!" for a cure
// that finds no matching status). False, with nothing done, for any other code.
bool apply_shared_item_effect(Game& g);

}  // namespace game
