#pragma once
// A number in a binary file: the 4 bytes of a single-precision float,
// least significant first.
#include <array>
#include <bit>
#include <cstdint>

namespace console {

inline constexpr std::size_t kFloatRecordBytes = 4;

constexpr float float_from_record(const std::array<unsigned char, kFloatRecordBytes>& bytes) {
  std::uint32_t bits = 0;
  for (std::size_t i = kFloatRecordBytes; i-- > 0;) bits = bits << 8 | bytes[i];
  return std::bit_cast<float>(bits);
}

constexpr std::array<unsigned char, kFloatRecordBytes> record_of_float(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  std::array<unsigned char, kFloatRecordBytes> bytes{};
  for (std::size_t i = 0; i < kFloatRecordBytes; ++i) {
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  return bytes;
}

}  // namespace console
