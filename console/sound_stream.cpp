/*
 * Moves 16-bit stereo frames from one producing thread to one consuming thread. append fills the
 * current block and pushes each full one into a fixed ring. feed drains the ring into the output's
 * buffers, and once sound stops arriving it pads the partial block with silence and pushes it.
 * begin_sound must run first, since it allocates the ring and the first block; until then feed
 * returns at once.
 */
#include "console/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace console {

SoundStream::SoundStream() = default;
SoundStream::~SoundStream() = default;

bool SoundStream::begin_sound() {
  // The release store of made_ after the allocation lets feed, which checks made_ with acquire,
  // see ring_ and current_ fully built.
  if (!made_.load(std::memory_order_acquire)) {
    ring_.resize(kRingSlots);
    current_ = std::make_unique<SoundBlock>();
    fresh_.store(true);
    made_.store(true, std::memory_order_release);
  }
  return fresh_.exchange(false);
}

std::size_t SoundStream::blocks_waiting() const {
  const std::size_t r = read_index_.load(std::memory_order_acquire);
  const std::size_t w = write_index_.load(std::memory_order_acquire);
  // This is the distance from read to write modulo the ring size: w = 2 and r = 65535 give (2 +
  // 65536 - 65535) % 65536 = 3.
  return (w + kRingSlots - r) % kRingSlots;
}

double SoundStream::waiting_s() const {
  const auto blocks = blocks_waiting() + static_cast<std::size_t>(buffers_in_use_.load());
  // Two waiting blocks and four buffers in use are 6 x 4096 = 24576 frames, about 0.557 s.
  return static_cast<double>(blocks * kBlockFrames) / kSampleRateHz;
}

void SoundStream::lock_busy() {
  while (busy_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

void SoundStream::push_current() {
  const std::size_t w = write_index_.load(std::memory_order_relaxed);
  const std::size_t next = (w + 1) % kRingSlots;
  // One slot always stays empty so that equal indices mean an empty ring; the ring therefore holds
  // at most kRingSlots - 1 blocks.
  if (next != read_index_.load(std::memory_order_acquire)) {
    ring_[w] = std::move(current_);
    write_index_.store(next, std::memory_order_release);
    current_ = std::make_unique<SoundBlock>();
  } else {
    *current_ = SoundBlock{};  // the ring is full: the block is dropped
  }
  current_frames_ = 0;
}

void SoundStream::append(const std::vector<StereoFrame>& frames, std::uint32_t now_ms) {
  // Each value passes through v / 32768 x 32767 cut toward 0: one step toward 0.
  const auto convert = [](std::int16_t v) {
    return static_cast<std::int16_t>(std::trunc(v / 32768.0 * 32767.0));
  };
  for (const StereoFrame& frame : frames) {
    lock_busy();
    (*current_)[current_frames_++] = {convert(frame.left), convert(frame.right)};
    if (current_frames_ == kBlockFrames) push_current();
    last_append_ms_.store(now_ms);
    unlock_busy();
  }
  frames_appended_ += frames.size();
  completion_marked_.store(true);
}

void SoundStream::feed(SoundOutput& output, std::uint32_t now_ms) {
  if (!made_.load(std::memory_order_acquire)) return;

  for (int n = output.buffers_processed(); n > 0; --n) {
    finished_buffers_.push_back(output.unqueue_buffer());
  }

  for (;;) {
    const std::size_t r = read_index_.load(std::memory_order_relaxed);
    if (r == write_index_.load(std::memory_order_acquire)) break;
    int buffer;
    if (never_used_buffers_ > 0) {
      // Untouched buffers go out first, in the order 0, 1, 2, 3. After that only buffers the
      // source has returned are reused. With none free, the block stays in the ring for a later
      // call.
      buffer = kOutputBuffers - never_used_buffers_--;
    } else if (!finished_buffers_.empty()) {
      buffer = finished_buffers_.front();
      finished_buffers_.pop_front();
    } else {
      break;
    }
    std::unique_ptr<SoundBlock> block = std::move(ring_[r]);
    read_index_.store((r + 1) % kRingSlots, std::memory_order_release);
    output.load_and_queue(buffer, *block);
    if (!output.playing()) output.play();
  }
  buffers_in_use_.store(kOutputBuffers - never_used_buffers_ -
                        static_cast<int>(finished_buffers_.size()));

  // The exchange is a try-lock: while append holds the busy flag, this round is skipped. The
  // unsigned subtraction stays correct across a wrap of the millisecond counter. With no partial
  // frames, the completion mark stays set.
  if (blocks_waiting() == 0 && completion_marked_.load() && now_ms - last_append_ms_.load() >= 20 &&
      !busy_.exchange(true, std::memory_order_acquire)) {
    if (current_frames_ > 0) {
      std::fill(current_->begin() + static_cast<std::ptrdiff_t>(current_frames_), current_->end(),
                StereoFrame{});
      push_current();
      completion_marked_.store(false);
      fresh_.store(true);
    }
    unlock_busy();
  }
}

}  // namespace console
