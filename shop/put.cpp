// The end of a purchase: armour is worn, any other good goes into a slot.
#include "shop/put.h"

#include "game/screens.h"
#include "shop/items.h"
#include "shop/shop.h"

namespace game {

namespace {

void empty_held(HeldItem& held) {
  held.item_name.clear();
  held.item_code.clear();
  held.item_power = 0;
}

}  // namespace

Screen finish_purchase(Game& g) {
  if (g.state.held.item_code == "amr") return {put_on_armor};
  return {put_into_portal};
}

Screen put_on_armor(Game& g) {
  PlayerState& player = g.state.player;
  HeldItem& held = g.state.held;
  player.armor_wear = 0;
  // The old bonus leaves the maximum before the new one joins it.
  player.max_hp = player.max_hp - player.armor_hp_bonus;
  player.armor_name = held.item_name;
  player.armor_hp_bonus = held.item_power;
  player.max_hp = player.max_hp + player.armor_hp_bonus;
  raise_to_max(player.hp, player.armor_hp_bonus, player.max_hp);
  g.rt.print({"you put on ", held.item_name});
  empty_held(held);
  g.rt.pause(3);
  return {shop_screen};
}

Screen put_into_portal(Game& g) {
  slot_list(g, SlotListUser::put_screen);
  int slot = -1;
  while (slot < 0) {
    g.state.key = g.rt.inkey();
    slot = slot_of_key(g.state.key);
  }
  HeldItem& held = g.state.held;
  PortalSlot& target = g.state.portal[slot];
  target.item_name = held.item_name;
  target.item_code = held.item_code;
  target.item_power = held.item_power;
  target.wear_count = 0;
  g.rt.print({"you got ", held.item_name});
  empty_held(held);
  return {shop_screen};
}

}  // namespace game
