/*
 * Turns a notification kind into the text that serves as its key.
 */
#include "native/DataType.h"

namespace tovo {

std::string ToString(DataType t) {
  switch (t) {
    case DataType::HappyTime: return "HappyTime";
    case DataType::RemiderOne: return "RemiderOne";
    case DataType::RemiderTwo: return "RemiderTwo";
    case DataType::RemiderThree: return "RemiderThree";
    case DataType::LiveIsFull: return "LiveIsFull";
    case DataType::InfiniteLive: return "InfiniteLive";
  }
  // Reached by values cast from outside the list: 9 gives "9".
  return std::to_string(static_cast<int>(t));
}

}  // namespace tovo
