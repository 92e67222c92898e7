// The stats screen: the player's level and numbers.
#include "game/screens.h"

namespace game {

Screen stats_screen(Game& g) {
  const PlayerState& p = g.state.player;
  g.rt.cls();
  g.rt.print({"player level:", p.level});
  g.rt.print({"HP:", p.hp, "/", p.max_hp, "/w ", p.armor_name});
  g.rt.print({"MP:", p.mp, "/", p.max_mp});
  g.rt.print({"AP:", p.attack_power});
  g.rt.print({"DP:", p.defense_power});
  g.rt.print({"press any key to continue"});
  g.rt.pause();
  return {main_screen};
}

}  // namespace game
