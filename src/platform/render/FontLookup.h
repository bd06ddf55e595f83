#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Where the faces FontSet opens come from: on the desktop fontconfig answers, in the
// browser the faces the page's data pack holds at known paths.
struct FontFile {
  std::string path;  // empty: none found
  int index = 0;     // the face within the file
};

// The game's own face (regular or bold): the rounded Quicksand family where it is
// installed, else the sans face offered in its place.
FontFile GameFontFile(bool bold);
// The face ranked best to draw `codepoint`, which the game's face lacks; it may still lack
// it (the caller asks the face itself).
FontFile FallbackFontFile(uint32_t codepoint, bool bold);

}  // namespace engine
