/*
 * Shows short messages in a single line that other code posts to through static calls. Build
 * creates the panel and Awake registers it as the instance those calls use; with no instance, a
 * message only reaches the log. Visibility lives in the canvas group's alpha, which Log raises and
 * fades and IsVisible reads back.
 */
#include "ui/UIToast.h"

#include "platform/engine/Log.h"
#include "platform/engine/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "gameplay/SpriteManager.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "ui/UIFactory.h"

namespace tovo {

UIToast* UIToast::instance = nullptr;

void UIToast::Awake() {
  instance = this;
  if (canvas) canvas->SetAlpha(0);
}

void UIToast::OnDestroy() {
  // A newer toast may already have registered itself, and destroying an older one must not
  // unregister it.
  if (instance == this) instance = nullptr;
}

void UIToast::Log(const std::string& str, float time) {
  engine::Log::Write("Toast: " + str);
  if (!instance) return;
  if (instance->contentTxt) instance->contentTxt->SetText(str);
  if (auto* group = instance->canvas) {
    // A fade left from the previous message would dim the new one too early. With time = 2, the
    // text starts fading at 2 seconds and is gone at 3.
    engine::Tweens::Kill(group);
    group->SetAlpha(1);
    engine::Tweens::DOFade(group, 0, 1.0f).SetDelay(time);
  }
}

namespace {
// The room a quoted name gets in a toast line, at the toast's own font size.
constexpr float kNameWidth = 280;
constexpr float kFontSize = 32;
}  // namespace

std::string UIToast::Name(const std::string& name) {
  engine::Renderer* renderer = engine::Renderer::Current();
  // Without a renderer the width cannot be measured, so the name comes back uncut.
  if (!renderer) return name;
  return engine::Text::CutToWidth(*renderer, name, kNameWidth, kFontSize, false);
}

std::string UIToast::Current() {
  if (!instance || !instance->contentTxt) return {};
  return instance->contentTxt->text();
}

bool UIToast::IsVisible() { return instance && instance->canvas && instance->canvas->alpha() > 0.0f; }

}  // namespace tovo

namespace tovo {

UIToast* UIToast::Build(engine::RectTransform* canvas) {
  engine::RectTransform* root = UIFactory::Rect("UIToast", canvas, {0.5f, 0.0f}, {0, 230}, {620, 96});
  auto* group = UIFactory::Group(root);
  group->blocksRaycasts = false;
  auto* bg = root->gameObject()->AddComponent<engine::UIImage>();
  bg->SetSprite(SpriteManager::GetSprite("Panel"));
  bg->SetColor({0.10f, 0.07f, 0.24f, 0.94f});
  bg->raycastTarget = false;
  auto* text = UIFactory::Label("Message", root, "", kFontSize, {0.5f, 0.5f}, {0, 0}, {580, 80});
  // Fields first: Awake reads them.
  root->gameObject()->SetActive(false);
  auto* toast = root->gameObject()->AddComponent<UIToast>();
  toast->rect = root;
  toast->canvas = group;
  toast->contentTxt = text;
  // Activation lets Awake run with canvas already set, so the toast starts at alpha 0.
  root->gameObject()->SetActive(true);
  return toast;
}

}  // namespace tovo
