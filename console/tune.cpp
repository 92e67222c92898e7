// The tune: tone synthesis, the note letters of a music string, and the queue
// that hands frames to the sound stream and waits for most of them to sound.
#include "console/tune.h"

#include <algorithm>
#include <cmath>

#include "console/errors.h"
#include "console/runtime.h"

namespace console {

namespace {

// Semitones above C of the note letters A to G.
constexpr int kNoteSteps[7] = {9, 11, 0, 2, 4, 5, 7};

}  // namespace

std::vector<StereoFrame> tone_samples(double frequency_hz, double length_s, double volume) {
  const auto count = static_cast<std::size_t>(std::max(1.0, std::floor(kSampleRateHz * length_s)));
  const double peak = volume * 32767.0;
  const double step = length_s == 0 ? 0.0 : 4.0 * frequency_hz / kSampleRateHz;
  std::vector<StereoFrame> frames(count);
  double p = 0;
  bool rising = true;
  std::size_t cut = 0;  // 0: no rising zero crossing after frame 0
  int previous = 1;     // the frame before frame 0 counts as above 0
  for (std::size_t i = 0; i < count; ++i) {
    const auto sample = static_cast<std::int16_t>(std::trunc(p * peak));
    frames[i] = {sample, sample};
    if (sample > 0 && previous <= 0) cut = i;
    previous = sample;
    if (rising) {
      p += step;
      if (p >= 1) {
        p = 2 - p;
        rising = false;
      }
    } else {
      p -= step;
      if (p <= -1) {
        p = -2 - p;
        rising = true;
      }
    }
  }
  if (cut > 0) frames.resize(cut);
  return frames;
}

void Runtime::play_tune(const std::string& music) {
  if (control.error_pending()) return;
  const TuneSettings& s = tune_;
  const double note_s = (60.0 / s.tempo) * (4.0 / s.note_length);
  const double tone_s = (1.0 - s.tail_fraction) * note_s;
  const auto tail_frames =
      static_cast<std::size_t>(std::max(1.0, std::floor(kSampleRateHz * s.tail_fraction * note_s)));

  std::vector<StereoFrame> block;
  for (const char c : music) {
    if (c == ' ') continue;
    const char letter = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // No other commands are known.
    if (letter < 'A' || letter > 'G') return raise_error(kIllegalFunctionCall);
    const int note = 12 * s.octave + kNoteSteps[letter - 'A'] - 33;
    const double frequency_hz = 440.0 * std::pow(2.0, note / 12.0);
    const std::vector<StereoFrame> tone = tone_samples(frequency_hz, tone_s, s.volume / 100.0);
    block.insert(block.end(), tone.begin(), tone.end());
    if (s.tail_fraction > 0) block.resize(block.size() + tail_frames);
  }
  sound_queue(block, !s.play_in_background);
}

void Runtime::sound_queue(const std::vector<StereoFrame>& frames, bool wait) {
  if (control.error_pending()) return;
  const bool fresh = sound_.begin_sound();

  long waiting_ms = 0;
  if (wait) {
    double q = sound_.waiting_s();
    if (q < 0.375) q = 0;
    waiting_ms = std::max(0L, static_cast<long>(std::floor(std::floor(q * 1000) * 0.95)) - 250);
  }

  // A short sound that starts a fresh stream is padded in front to one block,
  // so that it reaches the ring at once.
  if (fresh && frames.size() < kBlockFrames) {
    std::vector<StereoFrame> padded(kBlockFrames - frames.size());
    padded.insert(padded.end(), frames.begin(), frames.end());
    sound_.append(padded, time_.process_ms());
  } else {
    sound_.append(frames, time_.process_ms());
  }
  if (!wait) return;

  const auto whole_ms = static_cast<long>(frames.size() * 1000 / kSampleRateHz);
  const long block_ms = static_cast<long>(std::floor(whole_ms * 0.95)) - 250;
  if (block_ms <= 0) return;
  const auto total_ms = static_cast<std::uint32_t>(block_ms + waiting_ms);
  const std::uint32_t start = time_.process_ms();
  for (;;) {
    end_step({});
    const std::uint32_t elapsed = time_.process_ms() - start;
    if (elapsed >= total_ms) return;
    time_.sleep_ms(std::min<std::uint32_t>(9, total_ms - elapsed));
  }
}

}  // namespace console
