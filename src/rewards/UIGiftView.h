#pragma once

#include <cstdint>

#include "platform/ui/ListCellView.h"
#include "rewards/GiftData.h"
#include "ui/CellButtonClickedDelegate.h"

namespace engine {
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace tovo {

// One gift of the gift panel: its card, title and detail line; the free gift's detail
// counts its cooldown down.
class UIGiftView : public engine::ListCellView {
 public:
  GiftData data;
  engine::RectTransform* rect = nullptr;
  engine::UIImage* panelImage = nullptr;
  engine::UIImage* iconImage = nullptr;
  engine::Text* nameTxt = nullptr;
  engine::Text* detailTxt = nullptr;
  CellButtonClickedDelegate cellButtonReceiveClicked;

  void SetData(const GiftData& _data);
  void CellButtonReceive_OnClick();

  // The cell's look for a row `height` pixels tall, built under the list's content.
  static UIGiftView* Build(engine::Transform* parent, float height);

 protected:
  void LateUpdate() override;

 private:
  static constexpr int64_t kShowsNothing = -1, kShowsFree = -2;
  // The whole seconds last written, so the countdown line is formatted once a second.
  int64_t shownSeconds_ = kShowsNothing;
};

}  // namespace tovo
