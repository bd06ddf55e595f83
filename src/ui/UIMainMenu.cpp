#include "ui/UIMainMenu.h"

#include <algorithm>
#include <string>

#include "data/CatalogMerge.h"
#include "gameplay/SpriteManager.h"
#include "data/OwnSongBeats.h"
#include "native/PickerHelper.h"
#include "platform/ads/AdService.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/plugin/PickFailure.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIMainHeaderView.h"
#include "ui/UIManager.h"
#include "ui/UISongView.h"
#include "ui/UIToast.h"

namespace tovo {

namespace {

constexpr float kToastSeconds = 2.0f;
// Previews are at least this many seconds of game time apart.
constexpr float kPreviewSpacing = 5.0f;
// Past this scroll (canvas pixels) the snap-home button shows.
constexpr float kSnapHomeScroll = 320.0f;
constexpr size_t kNameLength = 20;

void Toast(const std::string& text) { UIToast::Log(text, kToastSeconds); }

void PlayClick() { engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button); }

bool IsUnlocked(const SongData& s) { return s.unlockType == UnlockType::NONE; }

// The first `count` characters of a UTF-8 text; a character is never cut in half.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (!continuation && chars++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

void UIMainMenu::Awake() {
  UIManager::UIStateChanged.Subscribe(this, &UIMainMenu::UIManager_UIStateChanged);
  PickerHelper::OnPickCompleted.Subscribe(this, &UIMainMenu::PickerHelper_OnPickCompleted);
  PickerHelper::OnPickFailed.Subscribe(this, &UIMainMenu::PickerHelper_OnPickFailed);
}

void UIMainMenu::OnDestroy() {
  UIManager::UIStateChanged.Unsubscribe(this, &UIMainMenu::UIManager_UIStateChanged);
  PickerHelper::OnPickCompleted.Unsubscribe(this, &UIMainMenu::PickerHelper_OnPickCompleted);
  PickerHelper::OnPickFailed.Unsubscribe(this, &UIMainMenu::PickerHelper_OnPickFailed);
  engine::AdService::Forget(request_);
  request_ = 0;
}

void UIMainMenu::Start() {
  if (scroller) scroller->SetDelegate(this);
  if (engine::Random::RangeInclusive(0, 9) <= 3) StartCoroutine(ShowInterstitialLater());
}

engine::Coroutine UIMainMenu::ShowInterstitialLater() {
  co_await engine::WaitForSeconds(3.5);
  if (engine::AdService::IsInterstitialAdReady()) engine::AdService::ShowInterstitialAd();
}

void UIMainMenu::LateUpdate() {
  if (!contentRect || !snapHomeBtn) return;
  const bool away = contentRect->anchoredPosition().y > kSnapHomeScroll;
  if (snapHomeBtn->activeSelf() != away) snapHomeBtn->SetActive(away);
}

int UIMainMenu::GetNumberOfCells(engine::RecyclingListView&) { return static_cast<int>(data.size()) + 1; }

float UIMainMenu::GetCellViewSize(engine::RecyclingListView&, int dataIndex) {
  return dataIndex == 0 ? headerSize : cellSize;
}

engine::ListCellView* UIMainMenu::GetCellView(engine::RecyclingListView& view, int dataIndex, int) {
  if (dataIndex == 0) {
    auto* header = dynamic_cast<UIMainHeaderView*>(view.GetOrCreateCell(headerViewTemplate));
    if (header) header->SetData();
    return header;
  }
  auto* cell = dynamic_cast<UISongView*>(view.GetOrCreateCell(cellViewTemplate));
  if (!cell) return nullptr;
  // A cell's buttons act on the song the cell shows, not on the first row with its id.
  cell->cellButtonMusicClicked = [this, cell](int id) { MusicRow(id, cell->data); };
  cell->cellButtonPlayClicked = [this, cell](int id) { PlayRow(id, cell->data); };
  const size_t row = static_cast<size_t>(dataIndex - 1);
  cell->SetData(row < data.size() ? data[row] : nullptr);
  return cell;
}

void UIMainMenu::Show() {
  selectedData.reset();
  if (uiBase) uiBase->Show(false);
  engine::SoundPlayer::PlayMusic();
}

void UIMainMenu::Hide() {
  if (uiBase) uiBase->Hide(true, true);
  engine::SoundPlayer::StopMusic();
}

void UIMainMenu::btnSnapHome_OnClick() {
  if (scroller) scroller->ScrollToIndex(0, 1.0f, engine::Ease::OutSine);
}

void UIMainMenu::UIManager_UIStateChanged(UIState state, UIState) {
  if (state != UIState::IDLE) return;
  ReloadList();
  // Beats found at an earlier launch are read back from their file; a song added while
  // the game was closed, or whose beats file was lost, is analysed now.
  for (const auto& row : data) {
    if (row && row->isLocal && row->BeatStart() == 0) OwnSongBeats::Request(row->urlAudio);
  }
}

void UIMainMenu::ReloadList() {
  data = UIManager::GetUserData().songList;
  if (!scroller) return;
  scroller->ReloadData();
  engine::Transform* list = scroller->transform();
  if (list->childCount() > 0) contentRect = engine::RectTransform::OfChild(list->GetChild(0));
}

std::shared_ptr<SongData> UIMainMenu::FindRow(int id) const {
  for (const auto& row : data) {
    if (row && row->id == id) return row;
  }
  return nullptr;
}

void UIMainMenu::CellButtonMusicClicked(int id) { MusicRow(id, FindRow(id)); }

void UIMainMenu::MusicRow(int id, std::shared_ptr<SongData> song) {
  PlayClick();
  if (id == -1 || !song) return;
  const float now = engine::Time::time();
  if (now - lastPlayAction < kPreviewSpacing) {
    Toast("Please wait a second.");
    return;
  }
  if (song->isMusicBackground) return;
  if (!song->isLocal && !IsUnlocked(*song)) {
    Toast("Please unlock '" + UIToast::Name(song->name) + "' song to enjoying it.");
    return;
  }
  // One row plays, whatever others share its id; the loader may change the screen
  // state, and with it the rows, so walk a copy.
  const SongData::List rows = data;
  for (const auto& row : rows) {
    if (row && row != song) row->isMusicBackground = false;
  }
  lastPlayAction = now;
  song->isMusicBackground = true;
  if (UIManager::instance) UIManager::instance->PlayMusicBackground(song);
}

void UIMainMenu::CellButtonPlayClicked(int id) { PlayRow(id, FindRow(id)); }

void UIMainMenu::PlayRow(int id, std::shared_ptr<SongData> row) {
  if (UIManager::State() == UIState::LOADINGGAME) {
    engine::Log::Write("Song is loading....");
    return;
  }
  PlayClick();
  selectedData = std::move(row);
  if (!selectedData || selectedData->code.empty()) {
    const std::string text = "Song '" + std::to_string(id) + "' is not existed!";
    Toast(text);
    engine::Log::Write(text);
    return;
  }
  SongData& song = *selectedData;
  engine::Log::Write("Button Play of '" + song.code + "' is clicked!");
  if (song.code == kSelectFileCode) {
    PlayMySong();
    return;
  }
  if (song.unlockType == UnlockType::ADS) {
    ShowRewardedAd();
    return;
  }
  if (song.unlockType == UnlockType::MONEY) {
    UserData& user = UIManager::GetUserData();
    if (user.money < song.unlockValue) {
      Toast("Money is not enough!");
      engine::Log::Write("Money is not enough!");
      return;
    }
    user.money -= song.unlockValue;
    song.unlockType = UnlockType::NONE;
    Toast("'" + UIToast::Name(song.name) + "' has been unlocked.");
    user.Save();
    return;
  }
  GoToGame(selectedData);
}

// The menu subscribes to no advert event: its own advert answers through its callback,
// and another screen's advert is none of its business.
void UIMainMenu::ShowRewardedAd() {
  if (request_ != 0) {
    engine::Log::Write("Reward Ads is already showing");
    return;
  }
  if (engine::AdService::IsRewardedAdReady()) {
    // The advert answers for the row it was asked for, whatever is selected by then.
    std::shared_ptr<SongData> asked = selectedData;
    request_ = engine::AdService::ShowRewardedAd([this, asked](const engine::RewardedResult& r) {
      request_ = 0;
      selectedData = asked;
      if (r.outcome == engine::RewardedOutcome::Completed) {
        AdManager_RewardedAdCompleted(r.network, r.location);
      } else {
        AdManager_RewardedAdClosed();
      }
    });
    if (request_ != 0) return;
  }
  Toast("Videos Ads is not valid!");
  engine::Log::Write("Reward Ads is not valid!");
}

void UIMainMenu::AdManager_RewardedAdCompleted(const std::string&, const std::string&) {
  if (!selectedData || selectedData->code.empty()) return;
  if (selectedData->code == kSelectFileCode) {
    selectedData.reset();
    // Watched once, it holds until a song is really added.
    pickCredit_ = true;
    if (UIManager::State() == UIState::IDLE) OpenChooser();
    return;
  }
  if (selectedData->unlockType == UnlockType::ADS) {
    selectedData->unlockType = UnlockType::NONE;
    UIManager::GetUserData().Save();
    Toast("'" + UIToast::Name(selectedData->name) + "' has been unlocked.");
    // The unlock is the player's in any case; the song starts only from the bare menu.
    if (UIManager::State() == UIState::IDLE && gameObject()->activeInHierarchy()) {
      GoToGame(selectedData);
    } else {
      UIManager::GetUserData().Save();
      selectedData.reset();
    }
  }
}

void UIMainMenu::AdManager_RewardedAdClosed() {
  // Nothing waits for a later advert.
  selectedData.reset();
  Toast("Rewarded Ads is failed. Please try again.");
}

void UIMainMenu::PlayMySong() {
  const bool advertsOff = engine::AdService::Settings().disabled;
  if (pickCredit_ || advertsOff || !engine::AdService::IsRewardedAdReady()) {
    selectedData.reset();
    OpenChooser();
    return;
  }
  ShowRewardedAd();
}

void UIMainMenu::OpenChooser() {
  if (!PickerHelper::PickFile("Select MP3 file", "audio/*", true, "")) {
    Toast("no file chooser: the desktop helpers are off");
  }
}

void UIMainMenu::GoToGame(std::shared_ptr<SongData> song) {
  if (!song || song->code.empty() || song->urlAudio.empty()) {
    Toast("An error occurred. Please try again!");
    return;
  }
  UIManager::SetCurrentSong(song);
  UIManager::SetState(UIState::LOADINGGAME);
  if (auto current = UIManager::CurrentSong()) current->unlockType = UnlockType::NONE;
  UIManager::GetUserData().Save();
  selectedData.reset();
}

void UIMainMenu::PickerHelper_OnPickFailed(const std::string& data) {
  engine::Log::Write("PickerHelper_OnPickFailed " + data);
  using Kind = engine::PickFailure::Kind;
  const engine::PickFailure failure = engine::PickFailure::Parse(data);
  switch (failure.kind) {
    case Kind::Cancelled:
      // The player changed their mind; nothing to say.
      break;
    case Kind::NoChooser:
      Toast("no file chooser: install zenity or kdialog");
      break;
    case Kind::NotAudio:
      Toast("not an audio file: " + failure.detail);
      break;
    case Kind::Unreadable:
      Toast("cannot open: " + failure.detail);
      break;
    case Kind::Busy:
      Toast("A file chooser is already open.");
      break;
    case Kind::Failed:
      Toast("File Picker is failed!");
      break;
  }
}

int UIMainMenu::NextLocalId() const { return CatalogMerge::NewOwnSongId(UIManager::GetUserData().songList); }

void UIMainMenu::PickerHelper_OnPickCompleted(const std::string& path) {
  if (path.empty()) return;
  const std::string rawName = PickerHelper::TrimNameFromPath(path);
  SongData::List& songs = UIManager::GetUserData().songList;
  for (const auto& row : songs) {
    if (row && row->code == rawName && row->isLocal) {
      // Picked before: say so and show where it is.
      Toast("'" + UIToast::Name(row->name) + "' is already in your songs.");
      engine::Log::Write("OnPickerCompleted, already listed: " + path);
      ScrollTo(row);
      return;
    }
  }
  auto song = std::make_shared<SongData>();
  // The list's buttons tell rows apart by id, so every added song gets one of its own.
  song->id = NextLocalId();
  song->code = rawName;
  std::string name = rawName;
  std::replace(name.begin(), name.end(), '_', ' ');
  song->name = FirstCharacters(name, kNameLength);
  song->detail = "From Local";
  song->urlAudio = path;
  song->unlockType = UnlockType::NONE;
  song->isLocal = true;
  songs.insert(songs.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(1, songs.size())), song);
  UIManager::GetUserData().Save();
  pickCredit_ = false;
  OwnSongBeats::Request(path);
  Toast("'" + UIToast::Name(song->name) + "' has been added.");
  engine::Log::Write("OnPickerCompleted " + path);
  ReloadList();
}

void UIMainMenu::ScrollTo(const std::shared_ptr<SongData>& song) {
  if (!scroller) return;
  for (size_t i = 0; i < data.size(); ++i) {
    // Row i is cell i + 1: the header comes first.
    if (data[i] == song) scroller->ScrollToIndex(static_cast<int>(i) + 1, 0.5f, engine::Ease::OutSine);
  }
}

UIMainMenu* UIMainMenu::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Fill("UIMainMenu", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->startHidden = true;
  auto* menu = root->gameObject()->AddComponent<UIMainMenu>();
  menu->uiBase = base;
  menu->rect = root;
  menu->cellSize = 120;
  menu->headerSize = 300;

  engine::UIImage* backdrop = UIFactory::Image("Backdrop", root, "", {0.5f, 0.5f}, {0, 0}, {720, 1280});
  backdrop->SetSprite(SpriteManager::GetCurrentCatalogy().background);
  UIFactory::SolidFill("Shade", root, {0.03f, 0.01f, 0.10f, 0.45f});

  engine::RectTransform* listRt = UIFactory::Fill("SongList", root);
  menu->scroller = listRt->gameObject()->AddComponent<engine::RecyclingListView>();
  // Room below the last row, so it can be scrolled clear of the snap-home button.
  menu->scroller->paddingBottom = 150;
  menu->cellViewTemplate = engine::Prefab([menu](engine::Transform* parent) {
    return UISongView::Build(parent, menu->cellSize)->gameObject();
  });
  menu->headerViewTemplate = engine::Prefab([menu](engine::Transform* parent) {
    return UIMainHeaderView::Build(parent, menu->headerSize)->gameObject();
  });

  // Bottom centre covers only the cells' names, never their buttons.
  engine::Button* home = UIFactory::Button("SnapHomeButton", root, "Button_Round", {0.5f, 0}, {0, 76}, {92, 92},
                                           [menu] { menu->btnSnapHome_OnClick(); });
  engine::UIImage* up = UIFactory::Image("Up", home->rectTransform(), "Play", {0.5f, 0.5f}, {0, 2}, {44, 44});
  up->raycastTarget = false;
  // The play arrow points right; a quarter turn makes it point to the top of the list.
  up->transform()->SetLocalEulerAngles({0, 0, 90});
  menu->snapHomeBtn = home->gameObject();
  menu->snapHomeBtn->SetActive(false);
  return menu;
}

}  // namespace tovo
