/*
 * Shows one gift in a list cell that can be reused for another gift. Build makes the parts once,
 * SetData repaints them for the gift at hand, and LateUpdate keeps the free gift's detail line in
 * step with GiftTimer. A tap on the card hands the gift's id to the callback set by the panel.
 */
#include "rewards/UIGiftView.h"

#include <cctype>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "gameplay/SpriteManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "rewards/GiftTimer.h"
#include "ui/UIFactory.h"

namespace tovo {

namespace {

std::string Upper(std::string s) {
  // The cast matters: std::toupper is undefined for a negative char, which bytes of accented
  // letters can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void UIGiftView::SetData(const GiftData& _data) {
  if (rect) rect->SetAnchoredPosition({0, 0});
  data = _data;
  // Forgets the second last written. SetData puts "FREE" in the detail line, and with an unchanged
  // second LateUpdate would return early and leave it there during a cooldown.
  shownSeconds_ = kShowsNothing;
  const bool money = data.rewardType == RewardType::MONEY;
  if (nameTxt) nameTxt->SetText(money ? std::to_string(data.rewardValue) + " COINS" : Upper(data.name));
  if (detailTxt) detailTxt->SetText(data.giftType == GiftType::ADS ? "WATCH ADS" : "FREE");
  if (panelImage) panelImage->SetSprite(SpriteManager::GetSprite(money ? "Blue" : "Purple"));
  if (iconImage) iconImage->SetSprite(SpriteManager::GetSprite(money ? "Coin" : "video"));
}

void UIGiftView::LateUpdate() {
  if (data.giftType != GiftType::TIME || !detailTxt) return;
  GiftTimer* timer = GiftTimer::Instance();
  // A missing timer also reads as free, though a tap then pays nothing.
  if (!timer || timer->CanRewardNow()) {
    if (shownSeconds_ != kShowsFree) detailTxt->SetText("FREE");
    shownSeconds_ = kShowsFree;
    return;
  }
  TimeSpan left = timer->TimeUntilReward();
  // Fractions are cut off: 3725.9 seconds left counts as 3725 and reads 01:02:05. The text is
  // rewritten when this number changes, not on each frame.
  int64_t seconds = left.Ticks() / TimeSpan::kTicksPerSecond;
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  // Whole days are left out: a clock set far back shows only the hours of the day.
  char line[48];
  // format_to_n writes no terminating zero, so the length is taken from the end it returns.
  auto end = fmt::format_to_n(line, sizeof line - 1, "REWARD IN {:02}:{:02}:{:02}", left.Hours(), left.Minutes(),
                              left.Seconds()).out;
  detailTxt->SetText(std::string_view(line, static_cast<size_t>(std::distance(line, end))));
}

void UIGiftView::CellButtonReceive_OnClick() {
  // Calling an empty std::function would throw, so a cell without a callback ignores the tap.
  if (cellButtonReceiveClicked) cellButtonReceiveClicked(data.id);
}

UIGiftView* UIGiftView::Build(engine::Transform* parent, float height) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = engine::RectTransform::Create("UIGiftView", parentRt);
  root->SetSizeDelta({600, height});
  auto* cell = root->gameObject()->AddComponent<UIGiftView>();
  cell->cellIdentifier = "UIGiftView";
  cell->rect = UIFactory::Fill("Content", root);

  // The card is the cell's one button; a gap around it keeps neighbouring cards apart.
  engine::RectTransform* cardRt = UIFactory::Fill("Card", cell->rect);
  // On a stretched rect a negative size is an inset: a 600 by 160 cell gets a card of 576 by 144.
  cardRt->SetSizeDelta({-24, -16});
  cell->panelImage = cardRt->gameObject()->AddComponent<engine::UIImage>();
  cell->panelImage->type = engine::UIImage::Type::Sliced;
  cell->panelImage->SetSprite(SpriteManager::GetSprite("Blue"));
  auto* button = cardRt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = cell->panelImage;
  button->onClick.Subscribe([cell] { cell->CellButtonReceive_OnClick(); });

  // At height 160 the badge is 108 wide and centred at x 82, and the text starts at 28 + 108 + 22
  // = 158.
  const float badge = height - 52;
  engine::UIImage* ring = UIFactory::Image("Badge", cardRt, "Ring", {0, 0.5f}, {28 + badge * 0.5f, 0}, {badge, badge});
  ring->raycastTarget = false;
  cell->iconImage = UIFactory::Image("Icon", ring->rectTransform(), "Coin", {0.5f, 0.5f}, {0, 0},
                                     {badge * 0.62f, badge * 0.62f});
  cell->iconImage->raycastTarget = false;

  const float textLeft = 28 + badge + 22;
  cell->nameTxt = UIFactory::Label("Name", cardRt, "", 38, {0, 0.5f}, {textLeft, height * 0.13f}, {380, 48}, P::Text,
                                   TextAlign::Left, true);
  // With the pivot on the left edge, textLeft is where the text begins and not its middle.
  cell->nameTxt->rectTransform()->SetPivot({0, 0.5f});
  cell->detailTxt = UIFactory::Label("Detail", cardRt, "", 28, {0, 0.5f}, {textLeft, -height * 0.17f}, {380, 36},
                                     P::Gold, TextAlign::Left, true);
  cell->detailTxt->rectTransform()->SetPivot({0, 0.5f});
  return cell;
}

}  // namespace tovo
