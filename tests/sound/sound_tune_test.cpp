// Plays the game's closing tune through the real runtime and OpenAL Soft with
// the real clock, records the device's output with the wave-file backend, and
// finds the 19 notes in the recording.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "app/openal_output.h"
#include "app/real_time.h"
#include "console/runtime.h"
#include "tests/support/driver.h"

namespace {

constexpr const char* kGameTune = "accgffdcgcgffaccegg";
constexpr int kRateHz = 44100;

class NoBoxes : public console::MessageBoxes {
 public:
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  void show_ok(const std::string&, const std::string&) override {}
};

// The left channel of a RIFF WAVE file of 16-bit or 32-bit float samples.
std::vector<double> read_left_channel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
      const std::size_t frame_bytes = channels * bits / 8;
      for (std::size_t f = body; f + frame_bytes <= body + size; f += frame_bytes) {
        if (format == 1 && bits == 16) {
          left.push_back(static_cast<std::int16_t>(u16(f)) / 32768.0);
        } else if (format == 3 && bits == 32) {
          float v;
          std::memcpy(&v, bytes.data() + f, 4);
          left.push_back(v);
        }
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return left;
}

struct Note {
  std::size_t start;
  std::size_t end;  // one past the last sounding frame
  double frequency_hz;
};

// Runs of sound separated by at least 1,000 near-silent frames.
std::vector<Note> find_notes(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::abs(v));
  const double threshold = peak / 50;
  std::vector<Note> notes;
  std::size_t quiet = 1000;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::abs(x[i]) > threshold) {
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

TEST(SoundTune, GameTuneSoundsAtItsNotesAndLengths) {
  testkit::TempFolder folder;
  const std::string wav = folder.file("tune.wav");
  const std::string conf = folder.file("alsoft.conf");
  std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                         "frequency = 44100\n[wave]\nfile = "
                      << wav << "\n";
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);

  // What start-up does.
  ALCdevice* device = alcOpenDevice(nullptr);
  ASSERT_NE(device, nullptr) << "no sound device";
  ALCcontext* context = alcCreateContext(device, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(alcMakeContextCurrent(context));
  alListener3f(AL_POSITION, 0, 0, 0);
  alListener3f(AL_VELOCITY, 0, 0, 0);
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);

  app::RealTime time;
  NoBoxes boxes;
  console::Runtime rt(time, boxes);
  app::OpenAlOutput output;

  std::atomic<bool> feeding{true};
  std::thread display([&] {
    while (feeding.load()) {
      console::feed_sound(rt, output, time.process_ms());
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  const std::uint32_t start_ms = time.process_ms();
  std::thread game([&] { rt.play_tune(kGameTune); });
  game.join();
  const std::uint32_t returned_ms = time.process_ms() - start_ms;
  // The rest of the tune, about 0.7 s, and the output's latency.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  feeding.store(false);
  display.join();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);

  // 418,472 frames: 9,489 ms x 0.95 - 250, plus the time to make them (long
  // under sanitizers).
  EXPECT_GE(returned_ms, 8764u);
  EXPECT_LT(returned_ms, 8764u + 1500);

  const std::vector<double> left = read_left_channel(wav);
  ASSERT_GT(left.size(), 10u * kRateHz) << "recording of " << left.size() << " frames";
  const std::vector<Note> notes = find_notes(left);
  ASSERT_EQ(notes.size(), 19u);
  std::string letters;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& n = notes[i];
    letters += nearest_letter(n.frequency_hz);
    // 0.4375 s of tone, cut before its last rising zero crossing.
    const double tone_s = static_cast<double>(n.end - n.start) / kRateHz;
    EXPECT_NEAR(tone_s, 0.4370, 0.003) << "note " << i;
    if (i + 1 < notes.size()) {
      const double note_s = static_cast<double>(notes[i + 1].start - n.start) / kRateHz;
      EXPECT_NEAR(note_s, 0.4995, 0.003) << "note " << i;
    }
  }
  EXPECT_EQ(letters, kGameTune);
  const double tune_s = static_cast<double>(notes.back().end - notes.front().start) / kRateHz;
  EXPECT_NEAR(tune_s, 9.43, 0.02);
}

}  // namespace
