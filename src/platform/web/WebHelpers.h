#pragma once

namespace engine {

// Registers the browser's versions of the helper classes with the helper host: sharing
// through the page (the Web Share API, else a download), a file input for picking music,
// and notifications kept in the store and reported in the game (the page shows none).
class WebHelpers {
 public:
  static void Install();
};

}  // namespace engine
