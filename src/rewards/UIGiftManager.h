#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ObjectPool.h"
#include "platform/ui/IListViewDelegate.h"
#include "rewards/GiftData.h"

namespace engine {
class RectTransform;
class RecyclingListView;
}  // namespace engine

namespace tovo {

class UIBase;

// The gift panel: the free coin gift on its cooldown, then one gift per song that is
// locked behind an advert. Fills the list and acts on taps and advert outcomes.
class UIGiftManager : public engine::Behaviour, public engine::IListViewDelegate {
 public:
  UIBase* UIbase = nullptr;
  std::vector<GiftData> data;
  engine::RecyclingListView* scroller = nullptr;
  engine::Prefab cellViewTemplate;
  float cellSize = 160;
  // The gift last tapped; it stays selected after its gift is gone from the list.
  std::optional<GiftData> selectedData;

  void LoadData();
  void CellButtonReceiveClicked(int id);
  void ShowRewardedAd();
  void AdManager_RewardedAdCompleted(const std::string& network, const std::string& location);
  void AdManager_RewardedAdClosed();
  void CloseBtn_OnClick();

  int GetNumberOfCells(engine::RecyclingListView& view) override;
  float GetCellViewSize(engine::RecyclingListView& view, int dataIndex) override;
  engine::ListCellView* GetCellView(engine::RecyclingListView& view, int dataIndex, int cellIndex) override;

  // The panel's look under `canvas`, wired and hidden until the header's gift button opens it.
  static UIGiftManager* Build(engine::RectTransform* canvas);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  uint64_t request_ = 0;  // its advert still out (0: none)
};

}  // namespace tovo
