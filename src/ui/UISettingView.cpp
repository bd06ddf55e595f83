#include "ui/UISettingView.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "data/GameSetting.h"
#include "ui/UIAudioOffset.h"
#include "ui/UIControls.h"
#include "gameplay/SpriteManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIFactory.h"

namespace tovo {

namespace {

std::string UpperCase(std::string s) {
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
  return "Purple";
}

}  // namespace

void UISettingView::SetData(const SettingData* row) {
  if (rect) rect->SetAnchoredPosition({0, 0});
  data.reset();
  if (row) data = *row;
  if (nameTxt) nameTxt->SetText(data ? UpperCase(data->name) : std::string());
  if (detailTxt) detailTxt->SetText("");
  if (panelImage) panelImage->SetSprite(SpriteManager::GetSprite(FrameOf(data ? data->name : std::string())));
  SetDetail();
}

void UISettingView::SetDetail() {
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
    detailTxt->SetText(GameSetting::GetRemindersString());
  } else if (name == "Controls") {
    detailTxt->SetText(UIControls::Summary());
  }
}

void UISettingView::CellButtonReceive_OnClick() {
  if (data && cellButtonReceiveClicked) cellButtonReceiveClicked(data->id);
  SetDetail();
}

UISettingView* UISettingView::Build(engine::Transform* parent, float height) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = engine::RectTransform::Create("UISettingView", parentRt);
  root->SetSizeDelta({560, height});
  auto* row = root->gameObject()->AddComponent<UISettingView>();
  row->cellIdentifier = "UISettingView";
  row->rect = UIFactory::Fill("Content", root);

  // The frame is the button; its sprite carries the row's icon in a badge at the left.
  engine::RectTransform* frameRt = UIFactory::Fill("Frame", row->rect);
  frameRt->SetSizeDelta({0, -12});
  row->panelImage = frameRt->gameObject()->AddComponent<engine::UIImage>();
  row->panelImage->type = engine::UIImage::Type::Sliced;
  row->panelImage->SetSprite(SpriteManager::GetSprite("Purple"));
  auto* button = frameRt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = row->panelImage;
  button->onClick.Subscribe([row] { row->CellButtonReceive_OnClick(); });

  row->nameTxt = UIFactory::Label("Name", frameRt, "", 34, {0, 0.5f}, {140, 0}, {220, 48}, P::Text, TextAlign::Left,
                                  true);
  row->nameTxt->rectTransform()->SetPivot({0, 0.5f});
  row->detailTxt = UIFactory::Label("Detail", frameRt, "", 32, {1, 0.5f}, {-32, 0}, {180, 48}, P::Gold,
                                    TextAlign::Right, true);
  row->detailTxt->rectTransform()->SetPivot({1, 0.5f});
  return row;
}

}  // namespace tovo
