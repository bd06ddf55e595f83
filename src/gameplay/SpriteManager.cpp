/*
 * Serves themes and named sprites through static calls that go to the one live instance.
 * SetContent and Awake both rebuild the name lookup from the sprite list, so a later direct change
 * to that list is not seen until one of them runs again. Without an instance, the getters return
 * empty results.
 */
#include "gameplay/SpriteManager.h"

namespace tovo {

SpriteManager* SpriteManager::instance = nullptr;

void SpriteManager::SetContent(std::vector<SpriteCatalogy> themes, std::vector<engine::SpritePtr> named) {
  spriteCatalogy = std::move(themes);
  sprites = std::move(named);
  BuildDictionary();
}

void SpriteManager::Awake() {
  instance = this;
  BuildDictionary();
}

void SpriteManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SpriteManager::BuildDictionary() {
  spritesDic.clear();
  for (const auto& s : sprites) {
    // The first sprite of a name wins.
    if (s) spritesDic.emplace(s->name, s);
  }
}

SpriteCatalogy SpriteManager::GetCurrentCatalogy() {
  if (!instance || instance->spriteCatalogy.empty()) return {};
  auto n = static_cast<int>(instance->spriteCatalogy.size());
  // The counter is wrapped only on reading: with 3 themes, index 7 gives theme 1.
  return instance->spriteCatalogy[static_cast<size_t>(instance->catalogyIndex % n)];
}

void SpriteManager::NextCatalogy() {
  if (instance) ++instance->catalogyIndex;
}

engine::SpritePtr SpriteManager::GetSprite(const std::string& name) {
  if (!instance) return nullptr;
  auto it = instance->spritesDic.find(name);
  return it == instance->spritesDic.end() ? nullptr : it->second;
}

}  // namespace tovo
