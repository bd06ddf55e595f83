/*
 * Turns the player's song list into rows of gifts and hands out the one that is tapped. LoadData
 * rebuilds the rows whenever the panel is enabled, the list view pulls them through the three
 * delegate methods, and a tap comes back as a gift id. The timed gift is then paid at once, while
 * a song gift goes through an advert whose callback does the unlocking. selectedData carries the
 * gift between those steps, and request_ blocks a second advert while one is out.
 */
#include "rewards/UIGiftManager.h"

#include <algorithm>

#include "data/Saturating.h"

#include "platform/ads/AdService.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "rewards/GiftTimer.h"
#include "rewards/UIGiftView.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"
#include "ui/UIToast.h"

namespace tovo {

namespace {

constexpr int kFreeGiftId = 1;
constexpr int kFirstSongGiftId = 3;
constexpr int kFreeGiftCoins = 5;

}  // namespace

void UIGiftManager::Start() {
  if (scroller) scroller->SetDelegate(this);
}

// Its adverts answer through their own callbacks (see ShowRewardedAd).
void UIGiftManager::OnEnable() { LoadData(); }

void UIGiftManager::OnDestroy() {
  // The advert callback captures this, so the request is given up before the panel goes.
  engine::AdService::Forget(request_);
  request_ = 0;
}

// Song ids are dealt out afresh in list order, so an id fits only the rows of the current load.
// With three advert songs they are 3, 4 and 5; once the first is unlocked, the next load gives 3
// to what was 4.
void UIGiftManager::LoadData() {
  data.clear();
  GiftData free;
  free.id = kFreeGiftId;
  free.giftType = GiftType::TIME;
  free.rewardType = RewardType::MONEY;
  free.rewardValue = kFreeGiftCoins;
  data.push_back(free);
  int id = kFirstSongGiftId;
  for (const auto& song : UIManager::GetUserData().songList) {
    // Skipped songs use up no id, so the ids stay consecutive.
    if (!song || song->unlockType != UnlockType::ADS) continue;
    GiftData gift;
    gift.id = id++;
    gift.giftType = GiftType::ADS;
    gift.rewardType = RewardType::SONG;
    gift.name = song->name;
    gift.songCode = song->code;
    gift.detail = "WATCH ADS";
    data.push_back(gift);
  }
  if (scroller) scroller->ReloadData();
}

int UIGiftManager::GetNumberOfCells(engine::RecyclingListView&) { return static_cast<int>(data.size()); }

float UIGiftManager::GetCellViewSize(engine::RecyclingListView&, int) { return cellSize; }

engine::ListCellView* UIGiftManager::GetCellView(engine::RecyclingListView& view, int dataIndex, int) {
  auto* cell = dynamic_cast<UIGiftView*>(view.GetOrCreateCell(cellViewTemplate));
  if (!cell) return nullptr;
  // A reused cell may have shown another gift, so its callback and its data are both set here each
  // time.
  cell->cellButtonReceiveClicked = [this](int id) { CellButtonReceiveClicked(id); };
  if (dataIndex >= 0 && dataIndex < static_cast<int>(data.size())) cell->SetData(data[static_cast<size_t>(dataIndex)]);
  return cell;
}

void UIGiftManager::CellButtonReceiveClicked(int id) {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  // Found by id, not by row, because rows move up when a gift is erased.
  auto it = std::find_if(data.begin(), data.end(), [id](const GiftData& g) { return g.id == id; });
  if (it == data.end()) {
    selectedData.reset();
    engine::Log::Write("Song '" + std::to_string(id) + "' is not existed!");
    return;
  }
  // A copy, so it outlives the erasing or rebuilding of data.
  selectedData = *it;
  if (selectedData->giftType == GiftType::ADS) {
    ShowRewardedAd();
    return;
  }
  GiftTimer* timer = GiftTimer::Instance();
  if (!timer) {
    engine::Log::Write("Gift timer is missing; the free gift waits");
    return;
  }
  // During the cooldown a tap changes the selection and makes the click sound, but pays nothing.
  if (!timer->CanRewardNow()) return;
  // The coins and the cooldown they start go to the store in one transaction.
  UserData& user = UIManager::GetUserData();
  user.money = SaturatingAdd(user.money, selectedData->rewardValue);
  user.Write();
  timer->ResetNextRewardTime();
}

void UIGiftManager::ShowRewardedAd() {
  // The tap that led here has already changed selectedData, which is why the callback restores its
  // own copy. Tap gift 3, then gift 4 while the advert runs: selectedData holds 4 until the
  // callback puts 3 back.
  if (request_ != 0) return;
  if (engine::AdService::IsRewardedAdReady()) {
    // The advert answers for the gift it was asked for, even once the panel is closed:
    // the player watched it.
    std::optional<GiftData> asked = selectedData;
    // The returned id is nonzero when the advert was taken on; 0 falls through to the same message
    // as an advert that is not ready.
    request_ = engine::AdService::ShowRewardedAd([this, asked](const engine::RewardedResult& r) {
      request_ = 0;
      selectedData = asked;
      if (r.outcome == engine::RewardedOutcome::Completed) {
        AdManager_RewardedAdCompleted(r.network, r.location);
      } else {
        AdManager_RewardedAdClosed();
      }
      selectedData.reset();
    });
    if (request_ != 0) return;
  }
  UIToast::Log("Videos Ads is not valid!", 2);
  engine::Log::Write("Reward Ads is not valid!");
}

void UIGiftManager::AdManager_RewardedAdCompleted(const std::string&, const std::string&) {
  // The gift comes from selectedData and not from the arguments, so the callback must set it
  // before calling here.
  if (!selectedData || selectedData->giftType != GiftType::ADS) return;
  const GiftData gift = *selectedData;
  auto& songs = UIManager::GetUserData().songList;
  auto song = std::find_if(songs.begin(), songs.end(), [&](const auto& s) { return s && s->code == gift.songCode; });
  if (song == songs.end()) {
    engine::Log::Write("Unlock failed. Song '" + gift.songCode + "' is not found.");
    return;
  }
  // LoadData may have rebuilt the rows while the advert ran, so the gift can be absent; erasing
  // end() would be undefined.
  auto gone = std::find_if(data.begin(), data.end(), [&](const GiftData& g) { return g.id == gift.id; });
  if (gone != data.end()) data.erase(gone);
  if (scroller) scroller->ReloadData(true);
  (*song)->unlockType = UnlockType::NONE;
  // Saved after the unlock type is changed, so that the change is part of what is saved.
  UIManager::GetUserData().Save();
  UIToast::Log("'" + UIToast::Name(gift.name) + "' has been unlocked.", 2);
}

// Reached for each outcome other than Completed. The song stays locked and its row stays in the
// list, so the player can tap it again.
void UIGiftManager::AdManager_RewardedAdClosed() { UIToast::Log("Rewarded Ads is failed. Please try again.", 2); }

void UIGiftManager::CloseBtn_OnClick() {
  if (UIbase) {
    // Hidden without animation and then deactivated, so the next opening enables the panel again
    // and refills the rows.
    UIbase->Hide(false, true);
  } else {
    gameObject()->SetActive(false);
  }
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
}

UIGiftManager* UIGiftManager::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIGift", canvas);
  // It waits one screen higher, so the first opening slides in like every later one.
  root->SetAnchoredPosition({0, 1280});
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->timeAnimation = 0.5f;
  base->startHidden = true;
  auto* panel = root->gameObject()->AddComponent<UIGiftManager>();
  panel->UIbase = base;

  // The shade catches every touch meant for the menu beneath.
  UIFactory::SolidFill("Shade", root, {0.02f, 0.0f, 0.08f, 0.72f});
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, -10}, {660, 960});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();

  UIFactory::Image("GiftIcon", cardRt, "Gift", {0.5f, 1}, {-170, -78}, {84, 84});
  UIFactory::Label("Title", cardRt, "FREE GIFTS", 56, {0.5f, 1}, {40, -78}, {360, 70}, P::Gold, TextAlign::Center,
                   true);
  UIFactory::Label("Hint", cardRt, "Come back for more coins, or watch a video to unlock a song", 24, {0.5f, 1},
                   {0, -140}, {560, 34}, P::SoftText);
  engine::Button* close = UIFactory::Button("CloseButton", cardRt, "Button_Round", {1, 1}, {-22, -22}, {92, 92},
                                            [panel] { panel->CloseBtn_OnClick(); });
  // The icon lies over the button, so it must let touches through to it.
  UIFactory::Image("CloseIcon", close->rectTransform(), "Close", {0.5f, 0.5f}, {0, 0}, {52, 52})->raycastTarget =
      false;

  // Anchored and pivoted at the bottom centre: 36 of margin plus 756 of height leaves 168 of the
  // card's 960 for the heading. At 160 a row, at most four whole rows fit, and clipping cuts the
  // next one at the edge.
  engine::RectTransform* listRt = UIFactory::Rect("GiftList", cardRt, {0.5f, 0}, {0, 36}, {620, 756}, {0.5f, 0});
  listRt->clipsChildren = true;
  auto* list = listRt->gameObject()->AddComponent<engine::RecyclingListView>();
  list->paddingTop = 6;
  list->paddingBottom = 6;
  list->movementType = engine::RecyclingListView::MovementType::Clamped;
  panel->scroller = list;
  panel->cellSize = 160;
  // The template captures the number, not the panel, so a later change of cellSize would alter the
  // row size given to the list but not the height the cells are built with.
  const float cellHeight = panel->cellSize;
  panel->cellViewTemplate = engine::Prefab([cellHeight](engine::Transform* parent) -> engine::GameObject* {
    return UIGiftView::Build(parent, cellHeight)->gameObject();
  });
  return panel;
}

}  // namespace tovo
