/*
 * Turns SIGTERM and SIGINT into a flag that ordinary code polls.
 */
#include "platform/engine/QuitSignal.h"

#include <csignal>

namespace engine {
namespace {

// A volatile sig_atomic_t can be written from a handler.
volatile std::sig_atomic_t caught = 0;

extern "C" void OnQuitSignal(int number) { caught = number; }

}  // namespace

void QuitSignal::Install() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Lets interrupted system calls resume where possible instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool QuitSignal::Raised() { return caught != 0; }
int QuitSignal::Number() { return caught; }
void QuitSignal::Clear() { caught = 0; }

}  // namespace engine
