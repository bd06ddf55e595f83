/*
 * Draws one row of the settings list: a framed icon, a caption and the current value. SetData
 * takes a copy of the row and resets what the cell showed before, SetDetail looks up the value by
 * the row's name, and Layout divides the width between caption and value. A tap hands the row's id
 * to the owner's callback and then runs SetDetail again, so the row shows the setting as the tap
 * left it.
 */
#include "ui/UISettingView.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "data/GameSetting.h"
#include "ui/UIAudioOffset.h"
#include "ui/UIControls.h"
#include "gameplay/SpriteManager.h"
#include "native/NotifiHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIFactory.h"

namespace tovo {

namespace {

// The row's measures in canvas pixels: the icon badge on the left, the margin on the
// right, the gap between caption and value, and the widest a value may grow.
constexpr float kRowWidth = 560;
constexpr float kCaptionLeft = 140;
constexpr float kRightMargin = 32;
constexpr float kGap = 16;
constexpr float kValueMaxWidth = 240;
constexpr float kValueDefaultWidth = 180;
constexpr float kTextHeight = 48;

std::string UpperCase(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values other than
  // EOF, which a plain char may hold. It works byte by byte, which suits ASCII names like these.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

const char* FrameOf(const std::string& name) {
  if (name == "LANGUAGE") return "Language";
  if (name == "MUSIC") return "Music";
  if (name == "SOUND") return "Sound";
  if (name == "RATE") return "Rate";
  if (name == "SHARE") return "Share";
  if (name == "Own songs") return "Music";
  if (name == "Audio offset") return "Music";
  if (name == "REMINDERS") return "Reminders";
  if (name == "Controls") return "Language";
  // Taken for a name without a case above, and for a cell that has no row.
  return "Purple";
}

}  // namespace

void UISettingView::SetData(const SettingData* row) {
  if (rect) rect->SetAnchoredPosition({0, 0});
  data.reset();
  if (row) data = *row;
  if (nameTxt) nameTxt->SetText(data ? UpperCase(data->name) : std::string());
  // RATE and SHARE have no branch in SetDetail, so without this a reused cell would go on showing
  // the value of its former row.
  if (detailTxt) detailTxt->SetText("");
  if (panelImage) panelImage->SetSprite(SpriteManager::GetSprite(FrameOf(data ? data->name : std::string())));
  SetDetail();
}

void UISettingView::SetDetail() {
  // A cell without a row stops here and skips Layout; SetData has already emptied both texts.
  if (!data || !detailTxt) return;
  const std::string& name = data->name;
  if (name == "LANGUAGE") {
    detailTxt->SetText(GameSetting::GetLanguageString());
  } else if (name == "MUSIC") {
    detailTxt->SetText(GameSetting::GetMusicString());
  } else if (name == "SOUND") {
    detailTxt->SetText(GameSetting::GetSoundString());
  } else if (name == "Own songs") {
    detailTxt->SetText(GameSetting::GetOwnSongsString());
  } else if (name == "Audio offset") {
    detailTxt->SetText(UIAudioOffset::ValueText());
  } else if (name == "REMINDERS") {
    // On, but the desktop cannot show them while the game is closed: the row says so.
    const bool onlyWhileRunning = GameSetting::IsRemindersOn() && NotifiHelper::OnlyWhileRunning();
    detailTxt->SetText(onlyWhileRunning ? std::string(kRemindersOnlyWhileRunning) : GameSetting::GetRemindersString());
  } else if (name == "Controls") {
    detailTxt->SetText(UIControls::Summary());
  }
  // Runs for rows without a value too, which gives their caption the whole width.
  Layout();
}

void UISettingView::Layout() {
  if (!nameTxt || !detailTxt) return;
  // The default width stands in when there is no renderer to measure with. An empty value takes no
  // width and skips the measuring.
  float value = detailTxt->text().empty() ? 0 : kValueDefaultWidth;
  if (engine::Renderer* renderer = engine::Renderer::Current(); renderer && value > 0) {
    value = renderer->MeasureText(detailTxt->text(), detailTxt->fontSize, detailTxt->bold).x + 2;
  }
  // A longer value is cut here and relies on the ellipsis set in Build.
  value = std::min(value, kValueMaxWidth);
  detailTxt->rectTransform()->SetSizeDelta({value, kTextHeight});
  // A caption has 560 - 140 - 32 = 388 when there is no value. A value measured at 98 becomes 100
  // and leaves 388 - 116 = 272; one at the 240 limit leaves 132.
  const float caption = kRowWidth - kCaptionLeft - kRightMargin - (value > 0 ? value + kGap : 0);
  nameTxt->rectTransform()->SetSizeDelta({caption, kTextHeight});
}

void UISettingView::CellButtonReceive_OnClick() {
  // The callback has to come first: it changes the setting that SetDetail reads just after.
  if (data && cellButtonReceiveClicked) cellButtonReceiveClicked(data->id);
  SetDetail();
}

UISettingView* UISettingView::Build(engine::Transform* parent, float height) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = engine::RectTransform::Create("UISettingView", parentRt);
  root->SetSizeDelta({kRowWidth, height});
  auto* row = root->gameObject()->AddComponent<UISettingView>();
  row->cellIdentifier = "UISettingView";
  row->rect = UIFactory::Fill("Content", root);

  // The frame is the button; its sprite carries the row's icon in a badge at the left.
  engine::RectTransform* frameRt = UIFactory::Fill("Frame", row->rect);
  // The frame stretches with the row but is 12 lower, so a row of 132 shows a frame of 120 and a
  // gap to the next.
  frameRt->SetSizeDelta({0, -12});
  row->panelImage = frameRt->gameObject()->AddComponent<engine::UIImage>();
  row->panelImage->type = engine::UIImage::Type::Sliced;
  row->panelImage->SetSprite(SpriteManager::GetSprite("Purple"));
  auto* button = frameRt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = row->panelImage;
  button->onClick.Subscribe([row] { row->CellButtonReceive_OnClick(); });

  row->nameTxt = UIFactory::Label("Name", frameRt, "", 34, {0, 0.5f}, {kCaptionLeft, 0}, {220, kTextHeight}, P::Text,
                                  TextAlign::Left, true);
  // The caption is held by its left edge and the value below by its right, so the widths set in
  // Layout grow towards each other. With a value of 100 the caption spans 140 to 412 and the value
  // 428 to 528, which keeps the gap of 16.
  row->nameTxt->rectTransform()->SetPivot({0, 0.5f});
  row->nameTxt->minFontSize = 24;
  row->nameTxt->ellipsis = true;
  row->detailTxt = UIFactory::Label("Detail", frameRt, "", 32, {1, 0.5f}, {-kRightMargin, 0},
                                    {kValueDefaultWidth, kTextHeight}, P::Gold, TextAlign::Right, true);
  row->detailTxt->rectTransform()->SetPivot({1, 0.5f});
  row->detailTxt->ellipsis = true;
  return row;
}

}  // namespace tovo
