// Level-up: every level whose blessings are reached, in order, in one visit.
#include "game/level_table.h"
#include "game/screens.h"

namespace game {

Screen level_up(Game& g) {
  PlayerState& p = g.state.player;
  g.rt.cls();
  for (std::size_t i = 0; i < level_table.size(); ++i) {
    const LevelRow& row = level_table[i];
    const float n = static_cast<float>(i + 1);
    // Row i applies only when the level equals i and enough blessings are held. The level then
    // becomes i+1, so a level-0 player who qualifies for rows 0 and 1 ends this visit at level 2.
    if (!(p.blessings >= row.blessings && p.level == n - 1)) continue;
    g.rt.print({std::string(row.line)});
    p.level = n;
    p.max_hp = p.armor_hp_bonus + row.base_health;
    p.max_mp = row.max_mp;
    p.defense_power = row.defense_power;
    p.attack_power = row.attack_power;
    p.hp = p.max_hp;
    p.mp = p.max_mp;
    g.rt.step();
  }
  g.rt.print({"press any key to continue"});
  g.rt.pause();
  return {main_screen};
}

}  // namespace game
