#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "gameplay/SpriteCatalogy.h"
#include "platform/engine/Behaviour.h"

namespace tovo {

// Holds the level's themes (the current one advances on labelled tiles and never
// resets during a run of the application) and the named sprites of the screens.
class SpriteManager : public engine::Behaviour {
 public:
  static SpriteManager* instance;

  std::vector<SpriteCatalogy> spriteCatalogy;
  std::vector<engine::SpritePtr> sprites;
  std::unordered_map<std::string, engine::SpritePtr> spritesDic;
  int catalogyIndex = 0;

  // Themes and sprites are set before the object is created in the scene; Awake builds the lookup.
  void SetContent(std::vector<SpriteCatalogy> themes, std::vector<engine::SpritePtr> named);

  static SpriteCatalogy GetCurrentCatalogy();
  static void NextCatalogy();
  // None for an unknown name.
  static engine::SpritePtr GetSprite(const std::string& name);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void BuildDictionary();
};

}  // namespace tovo
