#pragma once
// The sound output seam, and what it is handed: 16-bit stereo frames at
// 44,100 Hz in blocks.
#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

struct StereoFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;
  bool operator==(const StereoFrame&) const = default;
};
static_assert(sizeof(StereoFrame) == 4, "frames are handed to the output as 16-bit stereo");

constexpr int kSampleRateHz = 44100;
constexpr std::size_t kBlockFrames = 4096;  // 16,384 bytes
constexpr int kOutputBuffers = 4;

using SoundBlock = std::array<StereoFrame, kBlockFrames>;

// The sound device as the feeding sees it: one source with kOutputBuffers
// buffers, named 0..kOutputBuffers-1.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Buffers the source has finished playing and not yet unqueued.
  virtual int buffers_processed() = 0;
  // Takes the oldest finished buffer off the source; returns its number.
  virtual int unqueue_buffer() = 0;
  // Loads a block into a free buffer and queues it on the source.
  virtual void load_and_queue(int buffer, const SoundBlock& block) = 0;
  virtual bool playing() = 0;
  virtual void play() = 0;
};

}  // namespace console
