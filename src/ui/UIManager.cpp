#include "ui/UIManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"

namespace tovo {

UIManager* UIManager::instance = nullptr;
engine::Event<UIState, UIState> UIManager::UIStateChanged = engine::Event<UIState, UIState>::WithEmptyHandler();

void UIManager::Awake() {
  if (engine::Engine::HasCurrent()) engine::Engine::Current().targetFrameRate = 60;
  instance = this;
  Subscribe();
}

void UIManager::OnDestroy() {
  UIStateChanged.Unsubscribe(this, &UIManager::UIManager_UIStateChanged);
  if (instance == this) instance = nullptr;
}

UIState UIManager::State() { return instance ? instance->state : UIState::NONE; }

void UIManager::SetState(UIState v) {
  if (!instance) return;
  UIState o = instance->state;
  if (v == o) return;
  instance->state = v;
  UIStateChanged.Raise(v, o);
}

UserData& UIManager::GetUserData() {
  static UserData none;
  return instance ? instance->userData : none;
}

std::shared_ptr<SongData> UIManager::CurrentSong() { return instance ? instance->currSong : nullptr; }

void UIManager::SetCurrentSong(std::shared_ptr<SongData> song) {
  if (instance) instance->currSong = std::move(song);
}

int UIManager::Score() { return instance && instance->uiGameMenu ? instance->uiGameMenu->GetScore() : 0; }

void UIManager::SetScore() {
  if (instance && instance->uiGameMenu) instance->uiGameMenu->SetScore(false);
}

void UIManager::BackFromGame() { SetState(UIState::INIT); }

float UIManager::ScreenHeight() { return instance ? instance->screenHeight : 1280; }
float UIManager::ScreenWidth() { return instance ? instance->screenWidth : 720; }

}  // namespace tovo
