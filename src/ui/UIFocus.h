#pragma once

#include <string_view>

namespace engine {
class Button;
class FocusNavigator;
class GameObject;
class RectTransform;
class Scene;
}  // namespace engine

namespace tovo {

class UIAudioOffset;
class UIControls;
class UIGameOver;
class UIMainMenu;
class UIPause;
class UIQuitPrompt;
class UIRateUs;

// The keyboard and pad focus of the game's screens: the navigator, its ring on a canvas
// above everything, and what each screen focuses first. The bare menu starts on the Play
// button of the song played last (else the first catalog song), the pause panel on
// Resume, the game-over screen on the continue while it is offered (else Restart), the
// quit question on Quit and the rate prompt on Later; a panel closed gives the focus back
// where it was. A run in play, the audio offset's tapping and a key being bound keep the keys.
struct UIFocus {
  struct Screens {
    UIMainMenu* menu = nullptr;
    UIGameOver* gameOver = nullptr;
    UIPause* pause = nullptr;
    UIQuitPrompt* quit = nullptr;
    UIRateUs* rate = nullptr;
    UIAudioOffset* audioOffset = nullptr;
    UIControls* controls = nullptr;
  };
  static engine::FocusNavigator* Build(engine::Scene& scene, const Screens& screens);

  // The first active button named `name` under `root`, or null.
  static engine::Button* FindButton(engine::GameObject* root, std::string_view name);
  // The button the screen on show focuses first.
  static engine::Button* Preferred(const Screens& screens);
  // Whether a run has the keys now (playing, or about to).
  static bool RunHasKeys(const Screens& screens);
};

}  // namespace tovo
