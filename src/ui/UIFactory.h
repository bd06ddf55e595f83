#pragma once

#include <functional>
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"

namespace engine {
class Button;
class CanvasGroup;
class RectTransform;
class Text;
class UIImage;
}  // namespace engine

namespace tovo {

// Builds the pieces every screen is made of, in one house style. Positions and sizes
// are canvas pixels (720×1280 reference), y up, relative to the anchor point; named
// sprites come from the sprite table.
struct UIFactory {
  struct Palette {
    static constexpr engine::Color Text{1, 1, 1, 1};
    static constexpr engine::Color SoftText{0.80f, 0.84f, 1.0f, 1};
    static constexpr engine::Color Gold{1.0f, 0.82f, 0.30f, 1};
    static constexpr engine::Color Accent{0.40f, 0.90f, 1.0f, 1};
    static constexpr engine::Color Pink{1.0f, 0.42f, 0.72f, 1};
    static constexpr engine::Color Panel{0.08f, 0.06f, 0.20f, 0.92f};
    static constexpr engine::Color Dim{0, 0, 0, 0.55f};
  };

  // An element anchored at `anchor` (0..1 of the parent) with its pivot at `pivot`.
  static engine::RectTransform* Rect(const std::string& name, engine::RectTransform* parent,
                                     engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                     engine::Vector2 pivot = {0.5f, 0.5f});
  // An element that fills its parent.
  static engine::RectTransform* Fill(const std::string& name, engine::RectTransform* parent);

  static engine::UIImage* Image(const std::string& name, engine::RectTransform* parent, const std::string& spriteName,
                                engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                engine::Color tint = engine::Color::White());
  static engine::UIImage* SolidFill(const std::string& name, engine::RectTransform* parent, engine::Color color);
  static engine::Text* Label(const std::string& name, engine::RectTransform* parent, const std::string& text,
                             float fontSize, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                             engine::Color color = Palette::Text, engine::TextAlign align = engine::TextAlign::Center,
                             bool bold = false);
  // A button drawn with a sprite and an optional caption.
  static engine::Button* Button(const std::string& name, engine::RectTransform* parent, const std::string& spriteName,
                                engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                                std::function<void()> onClick, const std::string& caption = "",
                                float captionSize = 30);
  static engine::CanvasGroup* Group(engine::RectTransform* rt);
};

}  // namespace tovo
