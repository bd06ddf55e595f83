#pragma once

#include <string>

namespace tovo {

// The catalog document built into the game, read when the content server cannot be
// reached. It is made from the demo-song table, the same data the song generator writes
// to the server's dravel.json, so both list the same songs with the same beat ticks.
class ShippedCatalog {
 public:
  static const std::string& Text();
};

}  // namespace tovo
