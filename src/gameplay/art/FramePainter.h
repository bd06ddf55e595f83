#pragma once

#include "platform/engine/Math.h"
#include "platform/render/Image.h"

namespace tovo {

// Cards, buttons and panels: glossy rounded shapes that stretch by nine-slice. Each
// leaves its glow margin inside the picture, so the nine-slice border covers it.
class FramePainter {
 public:
  // A song cell frame, 640×128; nine-slice border kCardBorder.
  static constexpr int kCardBorder = 48;
  static engine::Image SongCard(engine::Color base);
  // A gift cell frame, 200×240; nine-slice border kGiftBorder.
  static constexpr int kGiftBorder = 44;
  static engine::Image GiftCard(engine::Color base);
  // A settings row, 640×120, with its icon badge at the left (border left kRowIconBorder).
  static constexpr int kRowIconBorder = 132, kRowBorder = 40;
  static engine::Image SettingsRow(engine::Color base, void (*icon)(engine::Image&, engine::Vector2, float, engine::Color));
  static engine::Image RoundButton(engine::Color base, int size = 160);
  static constexpr int kPillBorder = 56, kPillBorderTop = 48;
  static engine::Image PillButton(engine::Color base);  // 320×112
  static constexpr int kPanelBorder = 72;
  static engine::Image Panel();                        // 240×240 glass card, always sliced
  static engine::Image Ring(int size = 256, float thickness = 22);
  static constexpr int kFocusBorder = 40;
  // The focus ring: a bright rounded frame in a soft glow, white to be tinted; 112×112, sliced.
  static engine::Image FocusRing();
  static engine::Image WhiteRounded();                 // 64×64, radius 24; border 28

  // The shared look: a soft shadow, a vertical gradient, a bright rim and a top sheen.
  static void Card(engine::Image& img, float x, float y, float w, float h, float radius, engine::Color base);
};

}  // namespace tovo
