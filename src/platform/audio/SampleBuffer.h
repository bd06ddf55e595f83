#pragma once

#include <cstddef>
#include <span>

namespace engine {

// Interleaved float samples in one block of heap memory that grows and shrinks in place:
// a decoder writes straight into it, nothing is zeroed before being written, and a
// song-sized block is moved by the kernel's page tables instead of being copied.
class SampleBuffer {
 public:
  SampleBuffer() = default;
  ~SampleBuffer();
  SampleBuffer(SampleBuffer&& other) noexcept;
  SampleBuffer& operator=(SampleBuffer&& other) noexcept;
  SampleBuffer(const SampleBuffer&) = delete;
  SampleBuffer& operator=(const SampleBuffer&) = delete;

  // `count` zeroed values; false when the memory cannot be had.
  bool AllocateZeroed(size_t count);
  // Room for at least `count` values; the values already held stay. False (and nothing
  // changed) when the memory cannot be had.
  bool Reserve(size_t count);
  // Sets the number of values in use, at most capacity(); new values are not initialised.
  void SetSize(size_t count);
  // Gives back the capacity beyond size().
  void ShrinkToFit();

  float* data() { return data_; }
  const float* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  std::span<float> span() { return {data_, size_}; }
  std::span<const float> span() const { return {data_, size_}; }

 private:
  float* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace engine
