#pragma once

#include <string>

namespace tovo {

// The kind of a local notification; the value is also its notification id.
enum class DataType {
  HappyTime = 0,
  RemiderOne = 1,
  RemiderTwo = 2,
  RemiderThree = 3,
  LiveIsFull = 4,
  InfiniteLive = 5,
};

inline constexpr int kDataTypeCount = 6;

// The kind's name, its key in the notification helper; a value outside the list
// gives its number.
std::string ToString(DataType t);

}  // namespace tovo
