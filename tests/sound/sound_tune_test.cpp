// Plays the game's closing tune through the real runtime and OpenAL Soft with
// the real clock, records the device's output with the wave-file backend, and
// finds the 19 notes in the recording.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "app/openal_output.h"
#include "console/real_time.h"
#include "console/runtime.h"
#include "tests/sound/wav_notes.h"
#include "tests/support/driver.h"
#include "tests/support/message_boxes.h"

namespace {

using namespace wav_notes;

TEST(SoundTune, GameTuneSoundsAtItsNotesAndLengths) {
  testkit::TempFolder folder;
  const std::string wav = folder.file("tune.wav");
  const std::string conf = folder.file("alsoft.conf");
  std::ofstream(conf) << wave_config(wav);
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

  console::RealTime time;
  testkit::BoxesAnswering boxes(false);
  console::Runtime rt(time, boxes);
  app::OpenAlOutput output;

  std::atomic<bool> feeding{true};
  std::thread display([&] {
    while (feeding.load()) {
      rt.sound().feed(output, time.process_ms());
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
  EXPECT_EQ(tune_faults(notes), "");
  ASSERT_FALSE(notes.empty());
  const double tune_s = static_cast<double>(notes.back().end - notes.front().start) / kRateHz;
  EXPECT_NEAR(tune_s, 9.43, 0.02);
}

}  // namespace
