#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/SongData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ObjectPool.h"
#include "platform/ui/IListViewDelegate.h"
#include "ui/UIState.h"

namespace engine {
class GameObject;
class RecyclingListView;
class RectTransform;
}  // namespace engine

namespace tovo {

class UIBase;

// The main menu: the header and the player's songs in one scrolling list. It previews
// songs as menu music, unlocks them with coins or adverts, starts games, and adds songs
// picked from the player's music files.
class UIMainMenu : public engine::Behaviour, public engine::IListViewDelegate {
 public:
  static constexpr const char* kSelectFileCode = "select_file";

  UIBase* uiBase = nullptr;
  SongData::List data;
  engine::RecyclingListView* scroller = nullptr;
  engine::Prefab cellViewTemplate;
  engine::Prefab headerViewTemplate;
  float cellSize = 80;
  float headerSize = 300;
  engine::RectTransform* rect = nullptr;
  engine::GameObject* snapHomeBtn = nullptr;
  engine::RectTransform* contentRect = nullptr;
  std::shared_ptr<SongData> selectedData;
  float lastPlayAction = -5;

  // --- the list's delegate ---
  int GetNumberOfCells(engine::RecyclingListView& view) override;
  float GetCellViewSize(engine::RecyclingListView& view, int dataIndex) override;
  engine::ListCellView* GetCellView(engine::RecyclingListView& view, int dataIndex, int cellIndex) override;

  void Show();
  void Hide();
  void btnSnapHome_OnClick();

  void UIManager_UIStateChanged(UIState state, UIState old);
  void CellButtonMusicClicked(int id);
  void CellButtonPlayClicked(int id);
  // The same for one row, as a cell's buttons call them; `id` is the row's, for messages.
  void MusicRow(int id, std::shared_ptr<SongData> song);
  void PlayRow(int id, std::shared_ptr<SongData> song);
  void GoToGame(std::shared_ptr<SongData> song);
  void ShowRewardedAd();
  // The answers to the menu's own rewarded advert (for selectedData).
  void AdManager_RewardedAdCompleted(const std::string& network, const std::string& location);
  void AdManager_RewardedAdClosed();
  // "Play My Song": the chooser opens at once when adverts are off or none is ready, or
  // when an advert watched for it has not yet added a song; otherwise after an advert.
  void PlayMySong();
  // An advert was watched for "Play My Song" and no song has come of it yet.
  bool HasPickCredit() const { return pickCredit_; }
  // Scrolls the list so the row of `song` shows.
  void ScrollTo(const std::shared_ptr<SongData>& song);
  void PickerHelper_OnPickCompleted(const std::string& data);
  void PickerHelper_OnPickFailed(const std::string& data);

  // The menu panel under the canvas: backdrop, the list with its cell templates, the
  // snap-home button.
  static UIMainMenu* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Coroutine ShowInterstitialLater();
  std::shared_ptr<SongData> FindRow(int id) const;
  int NextLocalId() const;
  void ReloadList();
  void OpenChooser();

  uint64_t request_ = 0;  // the menu's rewarded advert still out (0: none)
  bool pickCredit_ = false;
};

}  // namespace tovo
