#pragma once

#include <optional>

#include "platform/ui/ListCellView.h"
#include "ui/CellButtonClickedDelegate.h"
#include "ui/SettingData.h"

namespace engine {
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace tovo {

// One row of the settings screen: its frame, caption and current value; the whole row
// is the button.
class UISettingView : public engine::ListCellView {
 public:
  // The reminders row's value when they are on but the desktop cannot show them while
  // the game is closed; with the caption the row reads "Reminders: only while Tovo runs".
  static constexpr const char* kRemindersOnlyWhileRunning = "only while Tovo runs";

  std::optional<SettingData> data;
  engine::RectTransform* rect = nullptr;
  engine::UIImage* panelImage = nullptr;
  engine::Text* nameTxt = nullptr;
  engine::Text* detailTxt = nullptr;
  CellButtonClickedDelegate cellButtonReceiveClicked;

  void SetData(const SettingData* row);
  // Shows the current value of the sound, music and language rows.
  void SetDetail();
  void CellButtonReceive_OnClick();
  // Gives the value the room it measures and the caption the rest, so the two never
  // run into each other (a caption too long for its room shrinks, then ends in "…").
  void Layout();

  // The row's look for a cell `height` pixels tall, built under the list's content.
  static UISettingView* Build(engine::Transform* parent, float height);
};

}  // namespace tovo
