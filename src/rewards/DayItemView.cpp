/*
 * Shows one reward day as a cell with two stacked looks, one for a day to come and one for a
 * claimed day. Build creates both, and SetLook switches between them by turning one object on and
 * the other off. No separate flag is kept: the claimed look's active state is the record that
 * IsClaimed reads back.
 */
#include "rewards/DayItemView.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIFactory.h"

namespace tovo {

void DayItemView::SetData(bool active, const std::string& title, int money) {
  SetLook(active);
  if (txtTitle) txtTitle->SetText(title);
  if (txtMoney) txtMoney->SetText(std::to_string(money));
}

// Changes the look only; no coins are paid and nothing is saved here.
void DayItemView::Claim() { SetLook(false); }

// Reads the object's own switch, so the answer stays right while a parent is hidden. Without a
// claimed image the answer is false.
bool DayItemView::IsClaimed() const { return deactiveImg && deactiveImg->gameObject()->activeSelf(); }

void DayItemView::SetLook(bool active) {
  if (activeImg) activeImg->gameObject()->SetActive(active);
  if (deactiveImg) deactiveImg->gameObject()->SetActive(!active);
}

DayItemView* DayItemView::Build(engine::Transform* parent) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = UIFactory::Rect("DayItemView", parentRt, {0.5f, 0.5f}, {0, 0}, {kWidth, kHeight});
  auto* day = root->gameObject()->AddComponent<DayItemView>();

  // A day to come: a bright card with its coin.
  day->activeImg = UIFactory::Image("Active", root, "Blue", {0.5f, 0.5f}, {0, 0}, {kWidth, kHeight});
  day->activeImg->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* activeRt = day->activeImg->rectTransform();
  // A child of the bright card, so it disappears with the card when the look changes.
  UIFactory::Image("Coin", activeRt, "Coin", {0.5f, 0.5f}, {0, 4}, {84, 84});

  // A claimed day: the card greys out and its coin turns into a tick of stars.
  day->deactiveImg =
      UIFactory::Image("Claimed", root, "White_Rounded", {0.5f, 0.5f}, {0, 0}, {kWidth, kHeight}, {0.32f, 0.30f, 0.42f, 1});
  day->deactiveImg->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* claimedRt = day->deactiveImg->rectTransform();
  // Dimmed to 0.35 alpha because the label made next sits on the same spot and is drawn over it.
  UIFactory::Image("Coin", claimedRt, "Coin", {0.5f, 0.5f}, {0, 4}, {84, 84}, {1, 1, 1, 0.35f});
  UIFactory::Label("Done", claimedRt, "CLAIMED", 26, {0.5f, 0.5f}, {0, 4}, {160, 40}, P::Text, TextAlign::Center, true);

  // Title and money hang from the root, after both cards, so they are drawn over whichever card is
  // showing. Their texts stand until SetData replaces them.
  day->txtTitle = UIFactory::Label("Title", root, "DAY 1", 30, {0.5f, 1}, {0, -28}, {160, 40}, P::Text,
                                   TextAlign::Center, true);
  day->txtMoney = UIFactory::Label("Money", root, "20", 36, {0.5f, 0}, {0, 32}, {160, 46}, P::Gold, TextAlign::Center,
                                   true);
  // Leaves a fresh cell unclaimed, so IsClaimed is already meaningful before SetData.
  day->SetLook(true);
  return day;
}

}  // namespace tovo
