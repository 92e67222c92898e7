// Tones, the tune player, the sound queue with its wait, and the feeding of the
// sound output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

#include "console/runtime.h"
#include "tests/support/driver.h"

namespace {

using console::kBlockFrames;
using console::StereoFrame;

constexpr const char* kGameTune = "accgffdcgcgffaccegg";

// One source with four buffers, kept in memory.
class FakeOutput : public console::SoundOutput {
 public:
  int buffers_processed() override { return processed; }
  int unqueue_buffer() override {
    const int buffer = queued.front();
    queued.pop_front();
    --processed;
    return buffer;
  }
  void load_and_queue(int buffer, const console::SoundBlock& block) override {
    EXPECT_EQ(std::count(queued.begin(), queued.end(), buffer), 0) << "buffer " << buffer;
    loads.push_back(buffer);
    queued.push_back(buffer);
    frames.insert(frames.end(), block.begin(), block.end());
  }
  bool playing() override { return is_playing; }
  void play() override {
    is_playing = true;
    ++plays;
  }
  // The source finishes its n oldest buffers.
  void finish(int n) { processed += n; }

  std::deque<int> queued;  // oldest first
  int processed = 0;
  bool is_playing = false;
  int plays = 0;
  std::vector<int> loads;
  std::vector<StereoFrame> frames;  // every block loaded, in order
};

std::vector<std::int16_t> left_channel(const std::vector<StereoFrame>& frames) {
  std::vector<std::int16_t> out;
  out.reserve(frames.size());
  for (const StereoFrame& f : frames) out.push_back(f.left);
  return out;
}

// The frames as the stream stores them: every value one step toward 0.
std::vector<StereoFrame> stored(std::vector<StereoFrame> frames) {
  for (StereoFrame& f : frames) {
    f.left = static_cast<std::int16_t>(f.left - (f.left > 0) + (f.left < 0));
    f.right = static_cast<std::int16_t>(f.right - (f.right > 0) + (f.right < 0));
  }
  return frames;
}

std::vector<StereoFrame> silence(std::size_t n) { return std::vector<StereoFrame>(n); }

std::vector<StereoFrame> concat(std::initializer_list<std::vector<StereoFrame>> parts) {
  std::vector<StereoFrame> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- tones ---------------------------------------------------------------------------

TEST(Tone, TriangleWaveWithExactPeaksCutBeforeItsLastRisingZeroCrossing) {
  // 2,756.25 Hz moves the wave by exactly a quarter per frame: 16 frames a period.
  const std::vector<std::int16_t> period = {0, 4095,  8191,  12287,  16383,  12287,  8191,  4095,
                                            0, -4095, -8191, -12287, -16383, -12287, -8191, -4095};
  const auto tone = console::tone_samples(2756.25, 0.01, 0.5);
  // 441 frames; rising crossings at frames 1, 17, ..., 433: cut to 433.
  ASSERT_EQ(tone.size(), 433u);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    ASSERT_EQ(tone[i].left, period[i % 16]) << "frame " << i;
    ASSERT_EQ(tone[i].right, tone[i].left) << "frame " << i;
  }
}

TEST(Tone, EdgeLengths) {
  EXPECT_EQ(console::tone_samples(440, 0, 0.5), silence(1));
  // Shorter than a period: the crossing at frame 1 leaves frame 0 alone.
  EXPECT_EQ(console::tone_samples(1000, 0.001, 1.0), silence(1));
}

struct NoteCase {
  char letter;
  double frequency_hz;
  std::size_t tone_frames;
};

// clang-format off
const NoteCase kNotes[] = {
    // letter  Hz                   frames of tone after the cut
    {'a',      1760.0,              19269},
    {'c',      1046.5022612023945,  19259},
    {'d',      1174.6590716696303,  19260},
    {'e',      1318.5102276514797,  19266},
    {'f',      1396.9129257320155,  19290},
    {'g',      1567.981743926997,   19266},
};
// clang-format on

TEST(Tone, NotesOfTheGameTune) {
  for (const NoteCase& n : kNotes) {
    const auto tone = console::tone_samples(n.frequency_hz, 0.4375, 0.5);
    EXPECT_EQ(tone.size(), n.tone_frames) << n.letter;
    EXPECT_EQ(tone.front().left, 0) << n.letter;
    // The same wave uncut: the cut frame is the last rising zero crossing.
    const auto uncut = console::tone_samples(n.frequency_hz, 0.45, 0.5);
    ASSERT_GT(uncut.size(), tone.size()) << n.letter;
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), uncut.begin())) << n.letter;
    EXPECT_LE(uncut[tone.size() - 1].left, 0) << n.letter;
    EXPECT_GT(uncut[tone.size()].left, 0) << n.letter;
    const auto peak =
        std::max_element(tone.begin(), tone.end(), [](auto x, auto y) { return x.left < y.left; });
    EXPECT_LE(peak->left, 16383) << n.letter;
    EXPECT_GT(peak->left, 16300) << n.letter;
    // f periods a second: one rising crossing per period.
    int crossings = 0;
    for (std::size_t i = 1; i < tone.size(); ++i) {
      crossings += tone[i].left > 0 && tone[i - 1].left <= 0;
    }
    EXPECT_EQ(crossings, std::lround(n.frequency_hz * tone.size() / 44100.0)) << n.letter;
  }
  const auto a = console::tone_samples(1760.0, 0.4375, 0.5);
  const std::vector<std::int16_t> start = {0, 2615, 5230, 7846, 10461, 13077};
  EXPECT_EQ(left_channel({a.begin(), a.begin() + 6}), start);
}

// ---- the tune player ---------------------------------------------------------------------

class Sound : public ::testing::Test {
 protected:
  // Everything the stream hands out until it runs dry, with time moving on.
  std::vector<StereoFrame> drain() {
    for (int pass = 0; pass < 100; ++pass) {
      clock.advance(16);
      rt.sound().feed(out, clock.process_ms());
      out.finish(static_cast<int>(out.queued.size()) - out.processed);
    }
    return out.frames;
  }

  testkit::VirtualClock clock;
  console::Runtime rt{clock, clock};
  FakeOutput out;
};

TEST_F(Sound, EachNoteIsItsToneThenTheSilentTail) {
  rt.tune_settings().play_in_background = true;  // returns at once
  for (const NoteCase& n : kNotes) {
    console::Runtime fresh(clock, clock);
    fresh.tune_settings().play_in_background = true;
    fresh.play_tune(std::string(1, n.letter));
    EXPECT_EQ(fresh.sound().frames_appended(), n.tone_frames + 2756) << n.letter;
  }
  rt.play_tune("a");
  const auto tone = console::tone_samples(1760.0, 0.4375, 0.5);
  const std::size_t note_frames = tone.size() + 2756;
  // The partial block is completed with silence behind it.
  const std::size_t blocks = (note_frames + kBlockFrames - 1) / kBlockFrames;
  EXPECT_EQ(drain(), concat({stored(tone), silence(blocks * kBlockFrames - tone.size())}));
}

TEST_F(Sound, BlanksAreSkippedAndLettersTakenInEitherCase) {
  rt.tune_settings().play_in_background = true;
  rt.play_tune(" A  c");
  const auto played = drain();
  const auto a = console::tone_samples(1760.0, 0.4375, 0.5);
  const auto c = console::tone_samples(1046.5022612023945, 0.4375, 0.5);
  const auto expected = stored(concat({a, silence(2756), c, silence(2756)}));
  ASSERT_GE(played.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
}

TEST_F(Sound, UnknownMusicCommandIsAnIllegalFunctionCall) {
  rt.play_tune("a#");
  EXPECT_EQ(rt.control.pending_error(), 5);
  EXPECT_EQ(rt.sound().frames_appended(), 0u);
}

// ---- queue and feeding --------------------------------------------------------------

std::vector<StereoFrame> ramp(std::size_t n, std::int16_t first) {
  std::vector<StereoFrame> frames(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::int16_t>(first + static_cast<int>(i));
    frames[i] = {v, static_cast<std::int16_t>(-v)};
  }
  return frames;
}

TEST_F(Sound, EveryValueMovesOneStepTowardZero) {
  const std::vector<StereoFrame> values = {{16383, -16383}, {1, -1}, {32767, -32768}, {0, 2}};
  rt.sound_queue(values, false);
  const auto played = drain();
  const std::vector<StereoFrame> expected = {{16382, -16382}, {0, 0}, {32766, -32767}, {0, 1}};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.end() - 4));
}

TEST_F(Sound, ShortSoundsArePaddedInFrontOnlyWhenTheStreamStartsFresh) {
  // Fresh stream: 3,096 silent frames, then the sound: one full block at once.
  const auto first = ramp(1000, 1);
  rt.sound_queue(first, false);
  EXPECT_EQ(rt.sound().blocks_waiting(), 1u);

  // Not fresh: the second sound waits in the partial block.
  const auto second = ramp(1000, 2001);
  rt.sound_queue(second, false);
  EXPECT_EQ(rt.sound().blocks_waiting(), 1u);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(rt.sound().blocks_waiting(), 0u);
  clock.advance(19);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(rt.sound().blocks_waiting(), 0u) << "completed before 20 ms passed";
  clock.advance(1);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(rt.sound().blocks_waiting(), 1u) << "completed";

  // Completed since the last call: the next short sound starts a fresh block.
  const auto third = ramp(10, 4001);
  rt.sound_queue(third, false);
  EXPECT_EQ(rt.sound().blocks_waiting(), 2u);

  EXPECT_EQ(drain(),
            stored(concat({silence(3096), first, second, silence(3096), silence(4086), third})));
}

TEST_F(Sound, FeedingFillsFourBuffersAndReusesFinishedOnes) {
  rt.sound().feed(out, 0);
  EXPECT_TRUE(out.loads.empty()) << "no stream before the first sound";

  rt.sound_queue(ramp(6 * kBlockFrames + 100, -3000), false);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(out.loads, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(out.plays, 1);
  EXPECT_EQ(rt.sound().blocks_waiting(), 2u);

  clock.advance(100);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(rt.sound().blocks_waiting(), 2u) << "no buffer free, no completion";

  out.finish(1);
  out.is_playing = false;  // the source ran dry
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(out.loads, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(out.plays, 2);

  out.finish(2);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(out.loads, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(out.plays, 2) << "still playing";
  // The ring ran empty in this pass: the partial block is completed.
  EXPECT_EQ(rt.sound().blocks_waiting(), 1u);
  rt.sound().feed(out, clock.process_ms());
  EXPECT_EQ(out.loads, (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
}

// ---- the wait -------------------------------------------------------------------------

struct WaitCase {
  const char* name;
  std::size_t blocks_before;  // handed out before, the rest waiting in the ring
  std::size_t frames;
  std::uint32_t wait_ms;
};

TEST(SoundWait, WaitCountsTheSoundAlreadyWaiting) {
  // clang-format off
  const WaitCase cases[] = {
      // name                        blocks before  frames  wait ms
      {"nothing waiting",            0,             22050,  225},   // 500 x 0.95 - 250
      {"under 0.375 s counts 0",     4,             22050,  225},
      {"five blocks",                5,             22050,  415},   // + 464 x 0.95 - 250
      {"twenty blocks",              20,            22050,  1739},  // + 1857 x 0.95 - 250
      {"short sound returns at once",20,            11025,  0},     // 250 x 0.95 - 250 < 0
  };
  // clang-format on
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::Driver driver;
    FakeOutput out;
    console::Runtime& rt = driver.runtime();
    if (c.blocks_before > 0) {
      rt.sound_queue(std::vector<StereoFrame>(c.blocks_before * kBlockFrames), false);
      rt.sound().feed(out, 0);
    }
    std::atomic<bool> returned{false};
    driver.start([&](console::Runtime& r) {
      r.sound_queue(std::vector<StereoFrame>(c.frames), true);
      returned = true;
    });
    if (c.wait_ms > 0) {
      driver.advance_ms(c.wait_ms - 1);
      EXPECT_FALSE(returned.load());
      driver.advance_ms(1);
    }
    EXPECT_TRUE(returned.load());
  }
}

// Plays the game's tune on the game thread; `returned` is set after it.
void start_game_tune(testkit::Driver& driver, std::atomic<bool>& returned) {
  driver.start([&](console::Runtime& rt) {
    rt.play_tune(kGameTune);
    returned = true;
  });
}

TEST(SoundWait, GameTuneReturnsWhileItsLastPartIsStillToSound) {
  testkit::Driver driver;
  std::atomic<bool> returned{false};
  start_game_tune(driver, returned);
  const std::uint64_t frames = driver.runtime().sound().frames_appended();
  EXPECT_EQ(frames, 418472u);  // 19 notes, about 9.49 s
  // 9,489 ms x 0.95 - 250: the last 0.7 s are still to be heard.
  driver.advance_ms(8763);
  EXPECT_FALSE(returned.load());
  driver.advance_ms(1);
  EXPECT_TRUE(returned.load());
}

TEST(SoundWait, StopDuringTheTuneParksTheGame) {
  testkit::Driver driver;
  std::atomic<bool> returned{false};
  start_game_tune(driver, returned);
  driver.advance_ms(3000);
  driver.close();
  EXPECT_TRUE(driver.parked());
  EXPECT_FALSE(returned.load());
}

}  // namespace
