#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// What the first bytes of a file say it holds: the game tells a song's format from its
// bytes, never from its name. A few kilobytes from the start are enough.
bool LooksLikeMp3(const uint8_t* bytes, size_t size);
bool LooksLikeVorbis(const uint8_t* bytes, size_t size);

}  // namespace engine
