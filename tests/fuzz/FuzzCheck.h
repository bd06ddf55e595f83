#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine/Log.h"

namespace fuzzsupport {

// Log lines would drown the fuzzer's own report; they go nowhere.
inline void SilenceLog() { engine::Log::SetEcho(false); }

// A broken promise is a finding: report it and stop, so libFuzzer keeps the input.
inline void Check(bool ok, const char* what, const std::string& detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.substr(0, 2000).c_str());
  std::abort();
}

}  // namespace fuzzsupport
