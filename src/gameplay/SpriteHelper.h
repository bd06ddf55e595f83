#pragma once

#include <vector>

#include "gameplay/CatalogyType.h"
#include "platform/engine/Behaviour.h"

namespace engine {
class SpriteRenderer;
}

namespace tovo {

// Shows the current theme's sprite of one kind and cross-fades between its layers
// when the theme changes. A kind outside the four still fades but keeps its sprites.
class SpriteHelper : public engine::Behaviour {
 public:
  std::vector<engine::SpriteRenderer*> spriteRenderers;  // at least two layers
  float timeToChange = 1;
  int catalogyType = static_cast<int>(CatalogyType::BLOG);
  int currIndex = 0;

  void Init();
  void ChangeSprite(bool anim);
  engine::SpriteRenderer* CurrentLayer() const;

 protected:
  void Start() override { currIndex = 0; }

 private:
  bool HasKind() const { return catalogyType >= 0 && catalogyType <= 3; }
  void FadeTo(engine::SpriteRenderer* r, float alpha, bool anim);
};

}  // namespace tovo
