#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"

namespace engine {

class Button;
struct Sprite;
class GameObject;
class HouseAdProvider;
class Text;
class UIImage;

// The full-screen view of a house advert: a canvas above every screen that appears
// while the house provider shows an advert and catches every pointer event meanwhile.
// A rewarded advert shows its countdown and a close button from the start (closing
// early forfeits the reward); an interstitial's close button appears after its delay.
// Put it on a plain scene object; it builds its own canvas as a child.
class HouseAdOverlay : public Behaviour {
 public:
  static constexpr int kSortOrder = 10000;
  // The game's pictures by name ("Panel", "Button_Round", "Close", "White_Rounded"), so
  // an advert wears the game's own frames; plain colours when unset or not found.
  static std::function<std::shared_ptr<const Sprite>(const std::string&)> spriteLookup;

  // The pieces, for tests and for the scene's own styling.
  GameObject* canvasObject() const { return canvas_; }
  Button* closeButton() const { return close_; }
  Text* countdownText() const { return countdown_; }
  Text* headlineText() const { return headline_; }
  Text* bodyText() const { return body_; }
  // The bar under the card: how long until the reward (rewarded) or the close button
  // (interstitial). Hidden when there is nothing left to wait for.
  GameObject* progressTrack() const { return track_; }
  UIImage* progressBar() const { return progress_; }

  void CloseBtn_OnClick();

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Build();
  void Refresh(HouseAdProvider& provider);

  GameObject* canvas_ = nullptr;
  Text* headline_ = nullptr;
  Text* body_ = nullptr;
  Text* countdown_ = nullptr;
  GameObject* track_ = nullptr;
  UIImage* progress_ = nullptr;
  Button* close_ = nullptr;
  int shownCreative_ = -1;
  int shownSeconds_ = -1;
};

}  // namespace engine
