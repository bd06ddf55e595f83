#pragma once

#include <string>

namespace tovo {

// One row of the settings screen: its id (1 to 5) and its name, which is both its key
// and its caption.
struct SettingData {
  int id = 0;
  std::string name;
};

}  // namespace tovo
