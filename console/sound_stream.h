#pragma once
// The sound stream that the game thread fills and the display thread hands to
// the sound output.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "console/sound_output.h"

namespace console {

// One stream of 16-bit stereo frames at 44,100 Hz, made at the first sound.
// Frames collect in blocks; full blocks wait in a ring (room for 65,535; a
// block that finds it full is dropped) until feed() hands them to the output.
// One producer (the game thread: append) and one consumer (the display
// thread: feed); the busy flag guards the block being filled.
class SoundStream {
 public:
  static constexpr std::size_t kRingSlots = 65536;

  SoundStream();
  ~SoundStream();

  // ---- game thread -------------------------------------------------------------
  // Makes the stream on the first call; true when the next sound starts a fresh
  // stream (just made, or its partial block was completed since the last call),
  // which then no longer holds.
  bool begin_sound();
  // Seconds of sound waiting: blocks in the ring and buffers in use.
  double waiting_s() const;
  // Appends frames (each under the busy flag) and marks the stream for
  // completion of its partial block.
  void append(const std::vector<StereoFrame>& frames, std::uint32_t now_ms);
  std::uint64_t frames_appended() const { return frames_appended_.load(); }

  // ---- display thread ------------------------------------------------------------
  // Unqueues finished buffers, loads waiting blocks into free buffers (starting
  // the source when it is not playing), and completes the partial block with
  // silence once the ring is empty and 20 ms passed since the last append.
  void feed(SoundOutput& output, std::uint32_t now_ms);

  std::size_t blocks_waiting() const;

 private:
  void lock_busy();
  void unlock_busy() { busy_.store(false, std::memory_order_release); }
  void push_current();  // only while holding the busy flag

  std::atomic<bool> made_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> fresh_{false};
  std::atomic<bool> completion_marked_{false};
  std::atomic<std::uint32_t> last_append_ms_{0};
  std::atomic<int> buffers_in_use_{0};
  std::atomic<std::uint64_t> frames_appended_{0};

  std::unique_ptr<SoundBlock> current_;  // the block being filled
  std::size_t current_frames_ = 0;
  std::vector<std::unique_ptr<SoundBlock>> ring_;
  std::atomic<std::size_t> read_index_{0};
  std::atomic<std::size_t> write_index_{0};

  // Display thread only.
  int never_used_buffers_ = kOutputBuffers;
  std::deque<int> finished_buffers_;
};

}  // namespace console
