#pragma once

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ObjectPool.h"
#include "platform/ui/IListViewDelegate.h"
#include "ui/SettingData.h"

namespace engine {
class RecyclingListView;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// The settings panel: five rows (sound, music, language, rate, share), the version
// label, a close button and the debug switch.
class UISettingManager : public engine::Behaviour, public engine::IListViewDelegate {
 public:
  UIBase* uiBase = nullptr;
  std::vector<SettingData> data;
  engine::RecyclingListView* scroller = nullptr;
  engine::Prefab cellViewTemplate;
  engine::Text* versionTxt = nullptr;
  float cellSize = 0;
  engine::CoroutineHandle shareRoutine;

  int GetNumberOfCells(engine::RecyclingListView& view) override;
  float GetCellViewSize(engine::RecyclingListView& view, int dataIndex) override;
  engine::ListCellView* GetCellView(engine::RecyclingListView& view, int dataIndex, int cellIndex) override;

  void CellButtonReceiveClicked(int id);
  void CloseBtn_OnClick();
  void DebugBtn_OnClick();

  // The panel under the canvas, hidden until the header's settings button opens it.
  static UISettingManager* Build(engine::RectTransform* canvas);

 protected:
  void OnEnable() override;
  void Start() override;
};

}  // namespace tovo
