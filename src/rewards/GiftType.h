#pragma once

namespace tovo {

// How a gift is received.
enum class GiftType {
  TIME = 0,  // free once its cooldown has run out
  ADS = 1,   // for a rewarded advert watched to its end
};

}  // namespace tovo
