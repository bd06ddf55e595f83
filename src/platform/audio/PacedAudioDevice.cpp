/*
 * Runs a thread that pulls fixed-size stereo buffers from the mixer at a scaled wall-clock pace
 * and discards the samples. Open sets up the mixer pointer and play head before the thread starts,
 * since the thread reads both without further checks. Close joins the thread before it detaches
 * from the mixer.
 */
#include "platform/audio/PacedAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/AudioMixer.h"
#include "platform/engine/Log.h"

namespace engine {

// A speed outside 0.1 to 10, NaN included, falls back to 1.0.
PacedAudioDevice::PacedAudioDevice(double speed, int bufferFrames)
    : speed_(speed > 0.1 && speed < 10.0 ? speed : 1.0), frames_(std::clamp(bufferFrames, 16, 16384)) {}

PacedAudioDevice::~PacedAudioDevice() { Close(); }

std::string PacedAudioDevice::driverName() const { return fmt::format("paced x{:.3f}", speed_); }

bool PacedAudioDevice::Open(AudioMixer& mixer) {
  Close();
  mixer.SetSampleRate(kRate);
  mixer_ = &mixer;
  playHead_.Reset(kRate, mixer.framesMixed());
  mixer.SetDevice(this);
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  Log::Format("Audio: {} device open at {} Hz, buffer of {} frames", driverName(), kRate, frames_);
  return true;
}

void PacedAudioDevice::Close() {
  if (!running_.exchange(false)) return;
  if (thread_.joinable()) thread_.join();
  if (mixer_) mixer_->SetDevice(nullptr, this);
  mixer_ = nullptr;
}

void PacedAudioDevice::Run() {
  std::vector<float> buffer(2 * static_cast<size_t>(frames_));
  using Clock = std::chrono::steady_clock;
  // At speed 1.0, 512 frames last 512 / 48000 s, about 10.67 ms.
  const auto period = std::chrono::duration<double>(frames_ / (kRate * speed_));
  const Clock::time_point start = Clock::now();
  for (int64_t n = 0; running_.load(); ++n) {
    // Pulls stand on a grid from the start, so sleeping late never adds up.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(n)));
    // Read before mixing, so it marks where this buffer starts.
    const int64_t first = mixer_->framesMixed();
    mixer_->Mix(buffer.data(), frames_);
    playHead_.OnPull(first, frames_);
  }
}

}  // namespace engine
