#pragma once

#include "StyleRecipe.h"
#include "data/DemoSong.h"

namespace songgen {

// The sound and groove of each demo-song style.
class StyleBook {
 public:
  static const StyleRecipe& For(tovo::SongStyle style);
};

}  // namespace songgen
