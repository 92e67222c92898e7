// The ending: satan is defeated and the program ends.
#include "hell/fight.h"

namespace game {

namespace {

constexpr const char* kEndingTune = "accgffdcgcgffaccegg";

}  // namespace

Screen ending(Game& g) {
  g.rt.print({"you have defeated satan! peace is restored on heaven and earth!!"});
  g.rt.print({"THE END :)"});
  g.rt.play(kEndingTune);
  g.rt.ask("", g.state.end_input);
  g.rt.end_program();
}

}  // namespace game
