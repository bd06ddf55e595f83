/*
 * Walks a buffer page by page, using each page's segment table to find where the next page starts,
 * and writes the new serial and then a new checksum in place. The checksum covers the whole page,
 * header included, so changing the serial alone would leave it wrong.
 */
#include "OggPages.h"

#include <array>
#include <cstring>

namespace songgen {
namespace {

constexpr size_t kHeaderBytes = 27;
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;
constexpr size_t kSegmentCountAt = 26;

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}

void PutLittleEndian(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t OggPages::Checksum(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = MakeTable();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFFu];
  return crc;
}

bool OggPages::SetSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeaderBytes || std::memcmp(&bytes[at], "OggS", 4) != 0) return false;
    const size_t segments = bytes[at + kSegmentCountAt];
    const size_t header = kHeaderBytes + segments;
    if (bytes.size() - at < header) return false;
    size_t body = 0;
    // The body length is the sum of the segment table: entries 255, 255 and 10 give 520 bytes
    // behind a header of 27 + 3 = 30.
    for (size_t s = 0; s < segments; ++s) body += bytes[at + kHeaderBytes + s];
    if (bytes.size() - at < header + body) return false;
    uint8_t* page = &bytes[at];
    PutLittleEndian(page + kSerialAt, serial);
    // The checksum is computed with its own field zeroed, so the old value has to be cleared
    // first.
    PutLittleEndian(page + kChecksumAt, 0);
    PutLittleEndian(page + kChecksumAt, Checksum(page, header + body));
    at += header + body;
  }
  return true;
}

}  // namespace songgen
