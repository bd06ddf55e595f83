/*
 * Turns the demo-song catalog into JSON text once and keeps it.
 */
#include "data/ShippedCatalog.h"

#include "data/DemoSongs.h"

namespace tovo {

const std::string& ShippedCatalog::Text() {
  static const std::string text = DemoSongs::Catalog().ToJson();
  return text;
}

}  // namespace tovo
