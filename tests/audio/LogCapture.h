#pragma once

#include "support/LogCapture.h"

namespace audiotest {
using testsupport::LogCapture;
}  // namespace audiotest
