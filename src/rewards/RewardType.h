#pragma once

namespace tovo {

// What a gift or a notification gives.
enum class RewardType {
  MONEY = 0,
  CHARACTER = 1,
  SONG = 2,
};

inline const char* ToString(RewardType t) {
  switch (t) {
    case RewardType::MONEY: return "MONEY";
    case RewardType::CHARACTER: return "CHARACTER";
    case RewardType::SONG: return "SONG";
  }
  return "?";
}

}  // namespace tovo
