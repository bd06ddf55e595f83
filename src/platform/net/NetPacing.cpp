#include "platform/net/NetPacing.h"

#include <chrono>
#include <thread>

#include "platform/engine/PendingWork.h"
#include "platform/net/HttpRequest.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The end of the previous paced frame; frames run on the main thread only.
Clock::time_point lastFrame{};

}  // namespace

void NetPacing::PaceFrame(double frameSeconds) {
  if (HttpRequest::PendingCount() + PendingWork::Count() <= 0 || !(frameSeconds > 0)) {
    lastFrame = Clock::now();
    return;
  }
  // A frame longer than a second is no frame; the cap also keeps the conversion in range.
  const double seconds = frameSeconds < 1.0 ? frameSeconds : 1.0;
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto due = lastFrame + step;
  if (Clock::now() < due) std::this_thread::sleep_until(due);
  lastFrame = Clock::now();
}

}  // namespace engine
