/*
 * Turns a WAV recording of the tune into checked notes. read_left_channel decodes the samples, and
 * find_notes splits them into runs of sound and estimates each run's pitch from its rising zero
 * crossings. nearest_letter and letters_of map those pitches to tune letters, and tune_faults
 * compares the note count, letters and timing against kGameTune. wave_config produces the OpenAL
 * Soft configuration that makes the recording at kRateHz, the rate every timing here is divided
 * by.
 */
#include "tests/sound/wav_notes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace wav_notes {

// Walks the RIFF chunks from offset 12, just past the RIFF header and WAVE tag. It remembers the
// fmt chunk's format, channels and bits so that the data chunk after it can be decoded, and skips
// any other chunk. It returns an empty vector for a file shorter than 12 bytes or not starting
// with RIFF.
std::vector<double> read_left_channel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Little-endian reads, the byte order RIFF uses for every field.
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<double> left;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return left;
  unsigned format = 0, channels = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.data() + at, 4);
    std::size_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      format = u16(body);
      channels = u16(body + 2);
      bits = u16(body + 14);
      if (format == 0xFFFE) format = u16(body + 24);  // extensible: the sub-format
    } else if (id == "data") {
      if (size == 0 || body + size > bytes.size()) size = bytes.size() - body;
      // Only the first channel of each frame is kept: for 16-bit stereo frame_bytes is 2 * 16 / 8
      // = 4, so f steps 4 bytes and reads the left sample at f.
      const std::size_t frame_bytes = channels * bits / 8;
      for (std::size_t f = body; f + frame_bytes <= body + size; f += frame_bytes) {
        // PCM (format 1) is scaled to about -1..1, so -32768 becomes -1.0; IEEE float (format 3)
        // is taken as stored; any other format or size adds no samples.
        if (format == 1 && bits == 16) {
          left.push_back(static_cast<std::int16_t>(u16(f)) / 32768.0);
        } else if (format == 3 && bits == 32) {
          float v;
          std::memcpy(&v, bytes.data() + f, 4);
          left.push_back(v);
        }
      }
      // Reading stops at the first data chunk.
      break;
    }
    // Chunks are padded to an even length, so a chunk of size 7 moves on 8 bytes.
    at = body + size + (size & 1);
  }
  return left;
}

std::vector<Note> find_notes(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  // The threshold is relative to the loudest sample; an all-zero recording has threshold 0,
  // nothing exceeds it, and no notes are found.
  const double threshold = peak / 50;
  std::vector<Note> notes;
  std::size_t quiet = 1000;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::abs(x[i]) > threshold) {
      // quiet starts at 1000 so the first loud sample opens a note; after that a new note opens
      // only after 1,000 quiet frames (about 23 ms at 44.1 kHz), and shorter dips extend the
      // current one.
      if (quiet >= 1000) notes.push_back({i, i + 1, 0});
      notes.back().end = i + 1;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  for (Note& n : notes) {
    std::vector<std::size_t> crossings;
    for (std::size_t i = n.start + 1; i < n.end; ++i) {
      if (x[i - 1] <= 0 && x[i] > 0) crossings.push_back(i);
    }
    // Rising crossings at frames 100, 125 and 150 give a period of 25 frames and 44100 / 25 = 1764
    // Hz; with fewer than two crossings the frequency stays 0, which nearest_letter turns into
    // '?'.
    if (crossings.size() >= 2) {
      const double period =
          static_cast<double>(crossings.back() - crossings.front()) / (crossings.size() - 1);
      n.frequency_hz = kRateHz / period;
    }
  }
  return notes;
}

char nearest_letter(double frequency_hz) {
  // clang-format off
  constexpr struct { char letter; double hz; } kLetters[] = {
      {'a', 1760.00}, {'c', 1046.50}, {'d', 1174.66}, {'e', 1318.51}, {'f', 1396.91}, {'g', 1567.98}};
  // clang-format on
  char best = '?';
  // Starting at 1 % means only a letter within 1 % can be chosen, and the closest wins when
  // several are.
  double best_error = 0.01;  // relative
  for (const auto& l : kLetters) {
    const double error = std::abs(frequency_hz / l.hz - 1);
    if (error < best_error) {
      best_error = error;
      best = l.letter;
    }
  }
  return best;
}

std::string letters_of(const std::vector<Note>& notes) {
  std::string letters;
  for (const Note& n : notes) letters += nearest_letter(n.frequency_hz);
  return letters;
}

std::string tune_faults(const std::vector<Note>& notes) {
  std::ostringstream faults;
  if (notes.size() != 19) faults << notes.size() << " notes\n";
  if (letters_of(notes) != kGameTune) faults << "letters " << letters_of(notes) << "\n";
  constexpr double kToleranceS = 0.003;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double tone_s = static_cast<double>(notes[i].end - notes[i].start) / kRateHz;
    if (std::abs(tone_s - 0.4370) > kToleranceS)
      faults << "note " << i << ": tone " << tone_s << " s\n";
    // The last note has no successor, so only its tone length is checked.
    if (i + 1 == notes.size()) break;
    const double note_s = static_cast<double>(notes[i + 1].start - notes[i].start) / kRateHz;
    if (std::abs(note_s - 0.4995) > kToleranceS)
      faults << "note " << i << ": next after " << note_s << " s\n";
  }
  return faults.str();
}

std::string wave_config(const std::string& wav_path) {
  return "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = " +
         std::to_string(kRateHz) + "\n[wave]\nfile = " + wav_path + "\n";
}

}  // namespace wav_notes
