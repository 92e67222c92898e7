// Placeholder tune player; replaced by the real one.
#include "console/runtime.h"

namespace console {
void Runtime::play_tune(const std::string&) {}
void Runtime::sound_queue(const std::vector<StereoFrame>& frames, bool) {
  sound_.history.insert(sound_.history.end(), frames.begin(), frames.end());
}
}  // namespace console
