#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/SoftwareRaster.h"

typedef struct SDL_Texture SDL_Texture;

namespace engine {

// Rasterised texts kept as textures, so a text that does not change costs a lookup a
// frame: the key is hashed straight from the characters, nothing is built to look it
// up. Holds at most `capacity` texts; the one unused longest goes first.
class TextCache {
 public:
  struct Key {
    std::string_view text;
    int pixelSize = 0;
    int wrapWidth = 0;  // 0: one line
    int align = 0;
    bool bold = false;
  };
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // texture pixels
    // For the software path: the text's coverage as premultiplied white, and its view.
    std::vector<uint32_t> pixels;
    RasterImage raster;
  };

  explicit TextCache(size_t capacity = 384);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The cached entry, marked as used in frame `frame`; null when absent.
  const Entry* Find(const Key& key, uint64_t frame);
  // Takes ownership of the texture, evicting the least recently used text when full.
  const Entry* Insert(const Key& key, Entry entry, uint64_t frame);
  void Clear();
  size_t size() const { return index_.size(); }
  size_t capacity() const { return slots_.size(); }

  static uint64_t Hash(const Key& key);

 private:
  struct Slot {
    uint64_t hash = 0;
    std::string text;
    int pixelSize = 0, wrapWidth = 0, align = 0;
    bool bold = false;
    bool used = false;
    uint64_t lastUsed = 0;
    Entry entry;
  };
  static bool Matches(const Slot& s, const Key& key);
  void Release(Slot& s);

  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, size_t> index_;
};

}  // namespace engine
