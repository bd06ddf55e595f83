#pragma once

#include <functional>

namespace tovo {

// How a list cell tells its screen that one of its buttons was tapped: with the id of
// the row it shows (a song's id, a settings row's id, a gift's id).
using CellButtonClickedDelegate = std::function<void(int)>;

}  // namespace tovo
