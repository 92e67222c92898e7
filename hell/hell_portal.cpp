// The hell portal: the choice of the layer to fight in.
#include <array>

#include "game/screens.h"
#include "hell/fight.h"

namespace game {

namespace {

struct PortalLayer {
  const char* key;
  float layer;
  float level_gate;  // the layer is closed above this level; negative: never
  const char* closed_text;
};

// clang-format off
constexpr std::array<PortalLayer, 5> portal_layers{{
  // key, layer, closed above level, refusal
  {"1", 1, 6,  "layer 1 is closed! can't enter!"},
  {"2", 2, 12, "layer 2 is closed! can't enter!"},
  {"3", 3, -1, ""},
  {"4", 4, -1, ""},
  {"5", 5, -1, ""},
}};
// clang-format on

}  // namespace

Screen hell_portal(Game& g) {
  g.rt.cls();
  g.rt.print({"enter portal to hell and choose fighting layer"});
  g.rt.print({"1 - layer 1"});
  g.rt.print({"2 - layer 2"});
  g.rt.print({"3 - layer 3"});
  g.rt.print({"4 - layer 4"});
  g.rt.print({"5 - layer 5: fight satan"});
  g.rt.print({"space - back to main screen"});
  for (;;) {
    g.state.key = g.rt.inkey();
    if (g.state.key == " ") return {main_screen};
    for (const PortalLayer& p : portal_layers) {
      if (g.state.key != p.key) continue;
      if (p.level_gate >= 0 && g.state.player.level > p.level_gate) {
        g.rt.print({p.closed_text});
        g.rt.pause(5);
        return {main_screen};
      }
      g.state.battle.fight_layer = p.layer;
      return {start_fight};
    }
  }
}

}  // namespace game
