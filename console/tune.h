#pragma once
// The tune settings and tone synthesis.
#include <vector>

#include "console/sound_output.h"

namespace console {

struct TuneSettings {
  int octave = 4;
  int tempo = 120;
  int note_length = 4;
  double tail_fraction = 0.125;
  int volume = 50;
  bool play_in_background = false;
};

// A triangle wave of frequency_hz starting at 0 going up, peak volume x 32767,
// the same on both channels: the whole part of 44,100 x length_s frames (at
// least one), cut just before its last rising zero crossing.
std::vector<StereoFrame> tone_samples(double frequency_hz, double length_s, double volume);

}  // namespace console
