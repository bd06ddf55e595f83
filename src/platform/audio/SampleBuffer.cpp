#include "platform/audio/SampleBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace engine {
namespace {

// A song is tens of megabytes written once from start to end; in 2 MB pages the kernel
// faults it in a few dozen times instead of some sixteen thousand.
void AdviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

SampleBuffer::~SampleBuffer() { std::free(data_); }

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool SampleBuffer::AllocateZeroed(size_t count) {
  // calloc of a large block maps fresh zero pages: nothing is written until used.
  float* fresh = count == 0 ? nullptr : static_cast<float*>(std::calloc(count, sizeof(float)));
  if (count != 0 && !fresh) return false;
  std::free(data_);
  data_ = fresh;
  size_ = capacity_ = count;
  return true;
}

bool SampleBuffer::Reserve(size_t count) {
  if (count <= capacity_) return true;
  if (count > std::numeric_limits<size_t>::max() / sizeof(float)) return false;
  // realloc of a mapped block remaps its pages rather than copying them.
  auto* grown = static_cast<float*>(std::realloc(data_, count * sizeof(float)));
  if (!grown) return false;
  data_ = grown;
  capacity_ = count;
  AdviseHugePages(data_, capacity_ * sizeof(float));
  return true;
}

void SampleBuffer::SetSize(size_t count) { size_ = count <= capacity_ ? count : capacity_; }

void SampleBuffer::ShrinkToFit() {
  if (size_ == capacity_) return;
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  if (auto* shrunk = static_cast<float*>(std::realloc(data_, size_ * sizeof(float)))) {
    data_ = shrunk;
    capacity_ = size_;
  }
}

}  // namespace engine
