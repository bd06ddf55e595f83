#pragma once

#include <string>

#include "platform/engine/Behaviour.h"

namespace engine {
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace tovo {

// One day of the daily reward: its title and coins, in the look of a day still to come
// or of a day already claimed.
class DayItemView : public engine::Behaviour {
 public:
  engine::UIImage* deactiveImg = nullptr;
  engine::UIImage* activeImg = nullptr;
  engine::Text* txtTitle = nullptr;
  engine::Text* txtMoney = nullptr;

  // `active`: not claimed yet.
  void SetData(bool active, const std::string& title, int money);
  void Claim();
  bool IsClaimed() const;

  // The cell's look, built under `parent` (a day row).
  static DayItemView* Build(engine::Transform* parent);
  static constexpr float kWidth = 180, kHeight = 220;

 private:
  void SetLook(bool active);
};

}  // namespace tovo
