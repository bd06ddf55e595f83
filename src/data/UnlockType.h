#pragma once

namespace tovo {

// How a song in the list is unlocked; stored in the profile as its number.
enum class UnlockType {
  NONE = 0,
  MONEY = 1,
  ADS = 2,
};

}  // namespace tovo
