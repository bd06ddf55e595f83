#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songgen {

// Two channels of float samples that parts of a song are summed into.
class StereoBus {
 public:
  explicit StereoBus(int64_t frames);

  int64_t frames() const { return static_cast<int64_t>(left_.size()); }
  // Frames outside the bus are dropped, so a note may ring past the end.
  void Add(int64_t frame, float left, float right) {
    if (frame < 0 || frame >= frames()) return;
    left_[static_cast<size_t>(frame)] += left;
    right_[static_cast<size_t>(frame)] += right;
  }
  void Mix(const StereoBus& other, float gain);

  std::vector<float>& left() { return left_; }
  std::vector<float>& right() { return right_; }
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }

  // Equal-power gains for a pan position from -1 (left) to 1 (right).
  static void PanGains(float pan, float& left, float& right);

 private:
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace songgen
