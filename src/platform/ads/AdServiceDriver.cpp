/*
 * Passes each frame's unscaled time on, so time scaling leaves adverts unaffected.
 */
#include "platform/ads/AdServiceDriver.h"

#include "platform/ads/AdService.h"
#include "platform/engine/Time.h"

namespace engine {

void AdServiceDriver::Update() { AdService::Update(Time::unscaledDeltaTime()); }

}  // namespace engine
