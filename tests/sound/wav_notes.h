#pragma once
// Reading back a recording of the closing tune: the left channel of a WAV
// file, its runs of sound, and the note letter nearest to each run's pitch.
#include <cstddef>
#include <string>
#include <vector>

namespace wav_notes {

constexpr const char* kGameTune = "accgffdcgcgffaccegg";
constexpr int kRateHz = 44100;

// The left channel of a RIFF WAVE file of 16-bit or 32-bit float samples; a
// data chunk whose size is not written yet runs to the end of the file.
std::vector<double> read_left_channel(const std::string& path);

struct Note {
  std::size_t start;
  std::size_t end;  // one past the last sounding frame
  double frequency_hz;
};

// Runs of sound separated by at least 1,000 near-silent frames.
std::vector<Note> find_notes(const std::vector<double>& x);

// The tune letter within 1 % of the frequency, or '?'.
char nearest_letter(double frequency_hz);

std::string letters_of(const std::vector<Note>& notes);

// How the notes differ from the game's tune, one line per fault: its 19
// letters, each 0.4375 s of tone (cut before its last rising zero crossing)
// starting 0.4995 s after the one before, within 3 ms. Empty when none.
std::string tune_faults(const std::vector<Note>& notes);

// An OpenAL Soft configuration that records the output, 16-bit stereo at
// kRateHz, into the WAV file at wav_path (used with ALSOFT_DRIVERS=wave).
std::string wave_config(const std::string& wav_path);

}  // namespace wav_notes
