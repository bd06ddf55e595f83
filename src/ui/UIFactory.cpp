/*
 * Assembles canvas elements in layers: a rect is created under its parent and placed, a graphic
 * component is added to its object, and a button is an image with a click handler and, if asked, a
 * label as its child. Callers get back a raw pointer to adjust further, as the game-over screen
 * does when it switches an image to sliced.
 */
#include "ui/UIFactory.h"

#include "gameplay/SpriteManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace tovo {

engine::RectTransform* UIFactory::Rect(const std::string& name, engine::RectTransform* parent, engine::Vector2 anchor,
                                       engine::Vector2 position, engine::Vector2 size, engine::Vector2 pivot) {
  engine::RectTransform* rt = engine::RectTransform::Create(name, parent);
  // With both anchors on one point, the size delta is the element's own size and does not follow
  // the parent's.
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  return rt;
}

engine::RectTransform* UIFactory::Fill(const std::string& name, engine::RectTransform* parent) {
  engine::RectTransform* rt = engine::RectTransform::Create(name, parent);
  rt->Stretch();
  return rt;
}

engine::UIImage* UIFactory::Image(const std::string& name, engine::RectTransform* parent, const std::string& spriteName,
                                  engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                  engine::Color tint) {
  engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
  auto* img = rt->gameObject()->AddComponent<engine::UIImage>();
  img->SetSprite(SpriteManager::GetSprite(spriteName));
  img->SetColor(tint);
  return img;
}

engine::UIImage* UIFactory::SolidFill(const std::string& name, engine::RectTransform* parent, engine::Color color) {
  engine::RectTransform* rt = Fill(name, parent);
  auto* img = rt->gameObject()->AddComponent<engine::UIImage>();
  // No sprite is set here, unlike in Image, so the colour is all this element is given.
  img->SetColor(color);
  return img;
}

engine::Text* UIFactory::Label(const std::string& name, engine::RectTransform* parent, const std::string& text,
                               float fontSize, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                               engine::Color color, engine::TextAlign align, bool bold) {
  engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
  auto* t = rt->gameObject()->AddComponent<engine::Text>();
  t->SetText(text);
  t->fontSize = fontSize;
  t->SetColor(color);
  t->alignment = align;
  t->bold = bold;
  t->bestFit = true;
  // Best fit may shrink a long text, but only to half the asked size: a label of 110 stops at 55.
  t->minFontSize = fontSize * 0.5f;
  return t;
}

engine::Button* UIFactory::Button(const std::string& name, engine::RectTransform* parent, const std::string& spriteName,
                                  engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                  std::function<void()> onClick, const std::string& caption, float captionSize) {
  engine::UIImage* img = Image(name, parent, spriteName, anchor, position, size);
  auto* button = img->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = img;
  // An empty function is not subscribed, since calling it on a click would throw
  // std::bad_function_call.
  if (onClick) button->onClick.Subscribe([fn = std::move(onClick)] { fn(); });
  if (!caption.empty()) {
    // The caption is a child of the image, centred on it, in a box nine tenths of the button's
    // size: 300 by 100 gives 270 by 90.
    Label(name + " Caption", img->rectTransform(), caption, captionSize, {0.5f, 0.5f}, {0, 0}, size * 0.9f,
          Palette::Text, engine::TextAlign::Center, true);
  }
  return button;
}

engine::CanvasGroup* UIFactory::Group(engine::RectTransform* rt) {
  // An existing group is reused, so repeated calls for one element do not stack components.
  auto* g = rt->gameObject()->GetComponent<engine::CanvasGroup>();
  return g ? g : rt->gameObject()->AddComponent<engine::CanvasGroup>();
}

}  // namespace tovo
