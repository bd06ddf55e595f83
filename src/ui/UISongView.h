#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/SongData.h"
#include "platform/engine/Math.h"
#include "platform/ui/ListCellView.h"
#include "ui/CellButtonClickedDelegate.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace tovo {

// One song of the menu's list: its frame, icon, name, best score, stars and price, a
// music button that previews the song and a play button.
class UISongView : public engine::ListCellView {
 public:
  std::shared_ptr<SongData> data;
  engine::RectTransform* rect = nullptr;
  engine::UIImage* panelImage = nullptr;
  engine::Text* nameTxt = nullptr;
  engine::Text* scoreTxt = nullptr;
  engine::Text* moneyTxt = nullptr;
  engine::UIImage* itemImg = nullptr;
  engine::RectTransform* itemImgRect = nullptr;
  engine::GameObject* scorePanel = nullptr;
  engine::GameObject* starPanel = nullptr;
  // "analysing…" in place of the score and stars while an own song's beats are found.
  engine::Text* statusTxt = nullptr;
  bool isAnalysing = false;
  CellButtonClickedDelegate cellButtonMusicClicked;
  CellButtonClickedDelegate cellButtonPlayClicked;
  std::vector<engine::UIImage*> starImages;
  bool isMusicPlaying = false;
  bool isLock = false;
  // The icon table is drawn for 80-pixel cells; taller cells scale their icons by this.
  float iconScale = 1.0f;

  void SetData(std::shared_ptr<SongData> song);
  void CellButtonMusic_OnClick();
  void CellButtonPlay_OnClick();
  // Starts or stops the icon's spin as the song playing in the menu.
  void PlayMusicBackground(bool playing);

  // The cell's look for a row `height` pixels tall, built under the list's content.
  static UISongView* Build(engine::Transform* parent, float height);

 protected:
  void LateUpdate() override;

 private:
  void ApplyLook(const char* frame, const char* icon, engine::Vector2 position, engine::Vector2 size,
                 const std::string& price);
  void StopSpin();
  // Shows or hides "analysing…" when the song's analysis starts or ends.
  void ShowAnalysis();
};

}  // namespace tovo
