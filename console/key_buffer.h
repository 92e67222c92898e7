#pragma once
// Ring of 16 key entries holding at most 15 keys. One producer (the window
// thread) advances write_index, one consumer (the game thread) read_index.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace console {

struct KeyEntry {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
  bool operator==(const KeyEntry&) const = default;
};

class KeyBuffer {
 public:
  static constexpr int kSlots = 16;

  // Producer side. False (key dropped) when the buffer already holds 15 keys.
  bool push(KeyEntry entry) {
    const unsigned w = write_index_.load(std::memory_order_relaxed);
    const unsigned next = (w + 1) % kSlots;
    if (next == read_index_.load(std::memory_order_acquire)) return false;
    slots_[w] = entry;
    write_index_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side.
  std::optional<KeyEntry> pop() {
    const unsigned r = read_index_.load(std::memory_order_relaxed);
    if (r == write_index_.load(std::memory_order_acquire)) return std::nullopt;
    KeyEntry entry = slots_[r];
    read_index_.store((r + 1) % kSlots, std::memory_order_release);
    return entry;
  }

  bool empty() const {
    return read_index_.load(std::memory_order_acquire) ==
           write_index_.load(std::memory_order_acquire);
  }

 private:
  std::array<KeyEntry, kSlots> slots_{};
  std::atomic<unsigned> read_index_{0};
  std::atomic<unsigned> write_index_{0};
};

}  // namespace console
