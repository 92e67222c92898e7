#pragma once
// The tune settings and the sound stream that the game thread fills and the
// display thread hands to the sound output.
#include <cstdint>
#include <vector>

namespace console {

struct TuneSettings {
  int octave = 4;
  int tempo = 120;
  int note_length = 4;
  double tail_fraction = 0.125;
  int volume = 50;
  bool play_in_background = false;
};

struct StereoFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;
};

class SoundStream {
 public:
  // Frames appended so far (kept for inspection in tests).
  std::vector<StereoFrame> history;
};

}  // namespace console
