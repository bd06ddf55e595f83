#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/art/ThemeSprites.h"
#include "platform/render/Renderer.h"

namespace tovo {

// Every picture of the game, painted by code at start-up and made into sprites.
//
// World sizes (world units, lanes are 2.75 apart): a theme's blog/stroke/effect are
// 2.4 square (tile body 2.0, the rest is glow); "Ball" is 1.0 (sphere 0.78); "Star1"…
// "Star3" are 1.2 high; "Spark" 0.3; "Road" 8.25 wide (its lane lines sit between the
// three lanes) by 22 long; a background is 36 × 64.
class ArtBook {
 public:
  // Raise when any painter draws differently; with the build it keys the art cache.
  static constexpr uint32_t kArtVersion = 2;

  // Paints and uploads everything; the same pictures every time. With a cache file the
  // pictures are read from it when it holds this build's art, and written to it when not.
  void Build(engine::Renderer& renderer, const std::filesystem::path& cacheFile = {});
  // Build in two halves. Paint makes the pictures (or reads them from the cache) and touches
  // no renderer, so it may run on another thread while the window opens; Upload then makes
  // them into sprites on the renderer's thread.
  void Paint(const std::filesystem::path& cacheFile = {});
  void Upload(engine::Renderer& renderer);
  bool fromCache() const { return fromCache_; }

  const std::vector<ThemeSprites>& themes() const { return themes_; }
  // Named sprites, in the order a sprite table holds them (see SpriteNames).
  const std::vector<engine::SpritePtr>& sprites() const { return sprites_; }
  engine::SpritePtr Find(std::string_view name) const;
  double buildMilliseconds() const { return buildMs_; }

  static const std::vector<std::string>& SpriteNames();

 private:
  std::vector<ThemeSprites> themes_;
  std::vector<engine::SpritePtr> sprites_;
  double buildMs_ = 0;
  double paintMs_ = 0;
  bool fromCache_ = false;
  struct Pictures;
  std::shared_ptr<Pictures> pictures_;  // between Paint and Upload
};

}  // namespace tovo
