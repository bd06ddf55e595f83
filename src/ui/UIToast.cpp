#include "ui/UIToast.h"

#include "platform/engine/Log.h"
#include "platform/engine/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"

namespace tovo {

UIToast* UIToast::instance = nullptr;

void UIToast::Awake() {
  instance = this;
  if (canvas) canvas->SetAlpha(0);
}

void UIToast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void UIToast::Log(const std::string& str, float time) {
  engine::Log::Write("Toast: " + str);
  if (!instance) return;
  if (instance->contentTxt) instance->contentTxt->SetText(str);
  if (auto* group = instance->canvas) {
    engine::Tweens::Kill(group);
    group->SetAlpha(1);
    engine::Tweens::DOFade(group, 0, 1.0f).SetDelay(time);
  }
}

std::string UIToast::Current() {
  if (!instance || !instance->contentTxt) return {};
  return instance->contentTxt->text();
}

}  // namespace tovo
