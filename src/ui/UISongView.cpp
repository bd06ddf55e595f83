/*
 * Builds one song row and keeps it in step with a shared SongData. Build creates the widgets and
 * wires the two buttons; SetData then fills them for a song, or blanks them for null, and may be
 * called again on the same row. Clicks go out through the delegates with the song's id. LateUpdate
 * polls the song, because its analysis, playback and unlock state can change outside the row, and
 * compares it with isAnalysing, isMusicPlaying and isLock, which record what the row last showed.
 */
#include "ui/UISongView.h"

#include <string>

#include "data/OwnSongBeats.h"
#include "gameplay/SpriteManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITweens.h"
#include "ui/UIFactory.h"
#include "ui/UIMainHeaderView.h"

namespace tovo {

namespace {

// A song with this code takes the first look in SetData, ahead of isLocal and the unlock types,
// and shows neither score nor stars.
constexpr const char* kSelectFileCode = "select_file";
// One full clockwise turn of the menu song's disc.
constexpr float kSpinSeconds = 5.0f;

// Looks at the unlock type alone; SetData tests isLocal separately where a local song counts as
// playable.
bool IsUnlocked(const SongData& s) { return s.unlockType == UnlockType::NONE; }

void SetActive(engine::GameObject* go, bool active) {
  if (go && go->activeSelf() != active) go->SetActive(active);
}

}  // namespace

void UISongView::SetData(std::shared_ptr<SongData> song) {
  if (rect) rect->SetAnchoredPosition({0, 0});
  data = std::move(song);
  if (itemImg) itemImg->SetSprite(nullptr);
  if (moneyTxt) moneyTxt->SetText("");
  // Cleared whatever the new song is doing: if it is the background song, LateUpdate sees the
  // mismatch and starts the spin again.
  isMusicPlaying = false;
  StopSpin();
  // Comes after StopSpin, since a turn still running would write over the angle. Without it the
  // next icon would start tilted as the last one stopped.
  if (itemImgRect) itemImgRect->transform()->SetLocalEulerAngles({0, 0, 0});
  if (!data) {
    isLock = false;
    if (nameTxt) nameTxt->SetText("");
    if (scoreTxt) scoreTxt->SetText("");
    SetActive(scorePanel, false);
    SetActive(starPanel, false);
    isAnalysing = false;
    if (statusTxt) SetActive(statusTxt->gameObject(), false);
    return;
  }
  const SongData& s = *data;
  if (nameTxt) nameTxt->SetText(s.name);
  if (scoreTxt) scoreTxt->SetText(std::to_string(s.bestScore));
  isLock = !IsUnlocked(s);
  const bool playable = s.code != kSelectFileCode && (s.isLocal || IsUnlocked(s));
  SetActive(scorePanel, playable);
  SetActive(starPanel, playable);
  // The panels are first set as for a song not being analysed. ShowAnalysis acts only on a change
  // from this flag, so it must be false before the call.
  isAnalysing = false;
  if (statusTxt) SetActive(statusTxt->gameObject(), false);
  ShowAnalysis();

  // The order matters: a local song is matched before the unlock types and so never shows a price
  // or "AD".
  if (s.code == kSelectFileCode) {
    ApplyLook("Khung_Orange", "Language Item", {0, 0}, {35, 35}, "");
  } else if (s.isLocal) {
    ApplyLook("Khung_Green", "Music Item", {0, 0}, {35, 35}, "");
  } else if (s.unlockType == UnlockType::ADS) {
    ApplyLook("Khung_Orange", "video", {0, 8}, {35, 25}, "AD");
  } else if (s.unlockType == UnlockType::MONEY) {
    ApplyLook("Khung_Blue", "Diamond", {0, 8}, {25, 25}, std::to_string(s.unlockValue));
  } else {
    ApplyLook("Khung_Purple", "Disc", {0, 0}, {50, 50}, "");
  }

  for (size_t i = 0; i < starImages.size(); ++i) {
    if (!starImages[i]) continue;
    // With star = 2, images 0 and 1 are yellow and image 2 is black.
    const bool earned = static_cast<int>(i) < s.star;
    starImages[i]->SetSprite(SpriteManager::GetSprite(earned ? "Star-yellow" : "Star-black"));
  }
}

// Offsets and sizes are multiplied by iconScale: in a 120-pixel row the scale is 1.5, so {35, 25}
// becomes {52.5, 37.5} and an offset of 8 becomes 12. An empty price clears the one left by an
// earlier look.
void UISongView::ApplyLook(const char* frame, const char* icon, engine::Vector2 position, engine::Vector2 size,
                           const std::string& price) {
  if (panelImage) panelImage->SetSprite(SpriteManager::GetSprite(frame));
  if (itemImg) itemImg->SetSprite(SpriteManager::GetSprite(icon));
  if (itemImgRect) {
    itemImgRect->SetAnchoredPosition(position * iconScale);
    itemImgRect->SetSizeDelta(size * iconScale);
  }
  if (moneyTxt) moneyTxt->SetText(price);
}

void UISongView::CellButtonMusic_OnClick() {
  if (!data) return;
  // Keep the song alive through the callback, which may rebuild the list.
  std::shared_ptr<SongData> song = data;
  if (cellButtonMusicClicked) cellButtonMusicClicked(song->id);
  // The flag is read after the callback, so a change made by the handler shows at once instead of
  // waiting for LateUpdate.
  PlayMusicBackground(song->isMusicBackground);
}

void UISongView::CellButtonPlay_OnClick() {
  if (data && cellButtonPlayClicked) cellButtonPlayClicked(data->id);
}

void UISongView::PlayMusicBackground(bool playing) {
  // Recorded before the lock check, so that for a locked song LateUpdate takes the request as
  // handled and does not repeat it every frame.
  isMusicPlaying = playing;
  if (!data || !IsUnlocked(*data)) return;
  if (!playing) {
    StopSpin();
    return;
  }
  if (itemImgRect && engine::Engine::HasCurrent()) {
    engine::Transform* t = itemImgRect->transform();
    engine::Vector3 e = t->localEulerAngles();
    engine::Tweens::Kill(itemImgRect);
    // Incremental loops continue from the last end value: from z = 0 the goals are -360, then
    // -720, so the disc never jumps back. Linear easing keeps the speed even across each seam.
    engine::Tweens::DOLocalRotate(t, {e.x, e.y, e.z - 360.0f}, kSpinSeconds)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental);
  }
  // Outside the engine check, so the header gets the name even when no spin can be started.
  UIMainHeaderView::SetSongName(data->name);
}

// Leaves the icon at the angle it has reached; SetData is what turns it upright.
void UISongView::StopSpin() {
  if (itemImgRect && engine::Engine::HasCurrent()) engine::Tweens::Kill(itemImgRect);
}

void UISongView::ShowAnalysis() {
  if (!data || !data->isLocal) return;
  const bool analysing = OwnSongBeats::StatusOf(data->urlAudio) == OwnSongBeats::Status::Analysing;
  // Polling must not touch the panels unless the status changed. They return as soon as the status
  // is no longer Analysing, whatever it became.
  if (analysing == isAnalysing) return;
  isAnalysing = analysing;
  SetActive(scorePanel, !analysing);
  SetActive(starPanel, !analysing);
  if (statusTxt) SetActive(statusTxt->gameObject(), analysing);
}

void UISongView::LateUpdate() {
  if (!data) return;
  ShowAnalysis();
  if (data->isMusicBackground && !isMusicPlaying) {
    PlayMusicBackground(true);
  } else if (!data->isMusicBackground && isMusicPlaying) {
    PlayMusicBackground(false);
  }
  // isLock holds the state the row was painted for, so the new look is applied once after the
  // unlock, not every frame.
  if (isLock && IsUnlocked(*data)) {
    isLock = false;
    ApplyLook("Khung_Purple", "Disc", {0, 0}, {50, 50}, "");
  }
}

// The row has no song until SetData is called. Its parts are sized from the height: at 120 pixels
// the badge is 86, the text starts at 126 and the play button is 80.
UISongView* UISongView::Build(engine::Transform* parent, float height) {
  using engine::TextAlign;
  using engine::Vector2;
  using P = UIFactory::Palette;
  engine::RectTransform* parentRt = parent ? engine::RectTransform::Of(parent->gameObject()) : nullptr;
  engine::RectTransform* root = engine::RectTransform::Create("UISongView", parentRt);
  root->SetSizeDelta({720, height});
  auto* cell = root->gameObject()->AddComponent<UISongView>();
  cell->cellIdentifier = "UISongView";
  cell->iconScale = height / 80.0f;
  cell->rect = UIFactory::Fill("Content", root);

  // The frame leaves a gap around it, so neighbouring cards do not touch.
  engine::RectTransform* frameRt = UIFactory::Fill("Frame", cell->rect);
  frameRt->SetSizeDelta({-40, -14});
  cell->panelImage = frameRt->gameObject()->AddComponent<engine::UIImage>();
  cell->panelImage->type = engine::UIImage::Type::Sliced;
  cell->panelImage->SetSprite(SpriteManager::GetSprite("Khung_Purple"));

  // The badge at the left holds the song's icon and is the preview button.
  const float badge = height - 34;
  engine::Button* music = UIFactory::Button("MusicButton", frameRt, "Ring", {0, 0.5f}, {22 + badge * 0.5f, 0},
                                            {badge, badge}, [cell] { cell->CellButtonMusic_OnClick(); });
  engine::RectTransform* badgeRt = music->rectTransform();
  cell->itemImg = UIFactory::Image("Icon", badgeRt, "Disc", {0.5f, 0.5f}, {0, 0}, Vector2{50, 50} * cell->iconScale);
  // The icon lies over the button, so it must let touches through.
  cell->itemImg->raycastTarget = false;
  cell->itemImgRect = cell->itemImg->rectTransform();
  cell->moneyTxt = UIFactory::Label("Price", badgeRt, "", 22, {0.5f, 0.5f}, {0, -badge * 0.22f},
                                    {badge * 0.7f, 26}, P::Gold, TextAlign::Center, true);

  const float textLeft = 22 + badge + 18;
  cell->nameTxt = UIFactory::Label("Name", frameRt, "", 34, {0, 0.5f}, {textLeft, height * 0.14f}, {420, 44}, P::Text,
                                   TextAlign::Left, true);
  // With the pivot on the left edge, textLeft is where the name begins, not its middle.
  cell->nameTxt->rectTransform()->SetPivot({0, 0.5f});
  // A long name shrinks a little, then ends in "…" at the row's edge.
  cell->nameTxt->minFontSize = 28;
  cell->nameTxt->ellipsis = true;

  engine::RectTransform* scoreRt = UIFactory::Rect("ScorePanel", frameRt, {0, 0.5f}, {textLeft, -height * 0.19f},
                                                   {170, 34}, {0, 0.5f});
  cell->scorePanel = scoreRt->gameObject();
  UIFactory::Label("Best", scoreRt, "BEST", 22, {0, 0.5f}, {34, 0}, {68, 30}, P::SoftText, TextAlign::Left);
  cell->scoreTxt = UIFactory::Label("Score", scoreRt, "0", 28, {0, 0.5f}, {68 + 50, 0}, {100, 34}, P::Gold,
                                    TextAlign::Left, true);

  cell->statusTxt = UIFactory::Label("Status", frameRt, "analysing\u2026", 26, {0, 0.5f}, {textLeft, -height * 0.19f},
                                     {300, 34}, P::SoftText, TextAlign::Left);
  cell->statusTxt->rectTransform()->SetPivot({0, 0.5f});
  // Shares its place with the score panel, so the two must not show together; hidden matches the
  // initial isAnalysing.
  cell->statusTxt->gameObject()->SetActive(false);

  engine::RectTransform* starsRt =
      UIFactory::Rect("StarPanel", frameRt, {0, 0.5f}, {textLeft + 180, -height * 0.19f}, {120, 36}, {0, 0.5f});
  cell->starPanel = starsRt->gameObject();
  for (int i = 0; i < 3; ++i) {
    // Centres fall at 18, 56 and 94, leaving 4 pixels between stars. They are stored left to
    // right, the order in which SetData lights them.
    engine::UIImage* star = UIFactory::Image("Star" + std::to_string(i + 1), starsRt, "Star-black", {0, 0.5f},
                                             {18.0f + 38.0f * static_cast<float>(i), 0}, {34, 34});
    star->raycastTarget = false;
    cell->starImages.push_back(star);
  }

  const float play = height - 40;
  engine::Button* playBtn = UIFactory::Button("PlayButton", frameRt, "Button_Round", {1, 0.5f}, {-22 - play * 0.5f, 0},
                                              {play, play}, [cell] { cell->CellButtonPlay_OnClick(); });
  engine::UIImage* arrow =
      UIFactory::Image("PlayIcon", playBtn->rectTransform(), "Play", {0.5f, 0.5f}, {3, 0}, {play * 0.5f, play * 0.5f});
  arrow->raycastTarget = false;
  return cell;
}

}  // namespace tovo
