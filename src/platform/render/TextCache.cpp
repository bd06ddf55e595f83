/*
 * Keeps rendered texts in a fixed array of slots, with a map from key hash to slot number. A
 * lookup hashes the key, follows the map and then compares the whole key; an insert picks a slot,
 * releases what it held and moves the new entry in. The array is not resized after construction,
 * so a returned pointer stays good until its slot is refilled or Clear runs.
 */
#include "platform/render/TextCache.h"

#include <SDL.h>

namespace engine {

TextCache::TextCache(size_t capacity) : slots_(capacity < 1 ? 1 : capacity) {
  index_.reserve(slots_.size() * 2);
}

TextCache::~TextCache() { Clear(); }

uint64_t TextCache::Hash(const Key& key) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](uint64_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (unsigned char c : key.text) mix(c);
  // Marks where the text ends and the numbers begin; 0xFF does not occur in valid UTF-8.
  mix(0xFF);
  for (int v : {key.pixelSize, key.wrapWidth, key.align, key.bold ? 1 : 0}) {
    for (int i = 0; i < 4; ++i) mix(static_cast<uint64_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFFu));
  }
  return h;
}

bool TextCache::Matches(const Slot& s, const Key& key) {
  return s.used && s.pixelSize == key.pixelSize && s.wrapWidth == key.wrapWidth && s.align == key.align &&
         s.bold == key.bold && std::string_view(s.text) == key.text;
}

const TextCache::Entry* TextCache::Find(const Key& key, uint64_t frame) {
  auto it = index_.find(Hash(key));
  if (it == index_.end()) return nullptr;
  Slot& s = slots_[it->second];
  // A different key with the same hash counts as a miss, because the map holds one slot per hash.
  if (!Matches(s, key)) return nullptr;
  s.lastUsed = frame;
  return &s.entry;
}

const TextCache::Entry* TextCache::Insert(const Key& key, Entry entry, uint64_t frame) {
  uint64_t hash = Hash(key);
  size_t target = slots_.size();
  if (auto it = index_.find(hash); it != index_.end()) {
    target = it->second;  // same hash: a rerender or a collision, either way this slot
  } else {
    // A free slot wins at once; otherwise the smallest lastUsed does, and the lower index on a
    // tie.
    uint64_t oldest = UINT64_MAX;
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].used) {
        target = i;
        break;
      }
      if (slots_[i].lastUsed < oldest) {
        oldest = slots_[i].lastUsed;
        target = i;
      }
    }
  }
  Slot& s = slots_[target];
  if (s.used) {
    // Uses the old hash, so it has to run before s.hash is overwritten.
    index_.erase(s.hash);
    Release(s);
  }
  s.hash = hash;
  s.text.assign(key.text);
  s.pixelSize = key.pixelSize;
  s.wrapWidth = key.wrapWidth;
  s.align = key.align;
  s.bold = key.bold;
  s.used = true;
  s.lastUsed = frame;
  s.entry = std::move(entry);
  // The view must point at the slot's own vector, not at whatever the caller's entry referred to.
  s.entry.raster.pixels = s.entry.pixels.empty() ? nullptr : s.entry.pixels.data();
  index_[hash] = target;
  return &s.entry;
}

void TextCache::Release(Slot& s) {
  if (s.entry.texture) SDL_DestroyTexture(s.entry.texture);
  s.entry = {};
  s.used = false;
}

void TextCache::Clear() {
  for (auto& s : slots_) {
    if (s.used) Release(s);
  }
  index_.clear();
}

}  // namespace engine
