/*
 * Forwards the scene object's per-frame Update to the host's message pump.
 */
#include "platform/plugin/PluginPump.h"

#include "platform/plugin/PluginHost.h"

namespace engine {

void PluginPump::Update() { PluginHost::PumpMessages(); }

}  // namespace engine
