#pragma once

#include <string>

#include "app/AppOptions.h"
#include "gameplay/art/ArtBook.h"

namespace engine {
class Engine;
class FocusNavigator;
class Renderer;
class UICanvas;
}  // namespace engine

namespace tovo {

class GameCore;
class UIDailyReward;
class UIGameOver;
class UIMainMenu;
class UIManager;

// Builds the whole game scene: every behaviour once, references wired, scene values
// set. The order of creation fixes the order of the screen-state subscribers: the
// state machine, the main menu, the game controller, then the advert pacing.
class GameScene {
 public:
  // `renderer` may be a renderer that draws nothing (tests).
  // `art` may come painted already (the splash needed it); else it is painted here.
  static GameScene Build(engine::Engine& engine, engine::Renderer& renderer, const AppOptions& options,
                         ArtBook* art = nullptr);

  ArtBook art;
  UIManager* uiManager = nullptr;
  UIMainMenu* mainMenu = nullptr;
  UIGameOver* gameOver = nullptr;
  UIDailyReward* dailyReward = nullptr;
  GameCore* gameCore = nullptr;
  engine::UICanvas* canvas = nullptr;
  engine::FocusNavigator* focus = nullptr;
};

}  // namespace tovo
