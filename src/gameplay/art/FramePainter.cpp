/*
 * Draws the frames and buttons by layering shapes on a transparent image, from back to front:
 * shadow or lip, gradient body, rim, then sheen. Song cards, gift cards and settings rows share
 * Card and differ in size and colour, while the other shapes are drawn directly. Sizes here are
 * tied to the nine-slice borders in the header, so a changed margin or corner radius may need a
 * changed border.
 */
#include "gameplay/art/FramePainter.h"

#include "gameplay/art/ArtColor.h"

namespace tovo {

using engine::Color;
using engine::Image;
using engine::Vector2;
using namespace art;

void FramePainter::Card(Image& img, float x, float y, float w, float h, float radius, Color base) {
  img.Glow(x, y + 4, w, h, radius, 10, Alpha(Color::Black(), 0.35f));
  img.FillRoundedRectGradient(x, y, w, h, radius, Lighten(base, 0.18f), Darken(base, 0.22f));
  img.StrokeRoundedRect(x, y, w, h, radius, 3, Alpha(Lighten(base, 0.55f), 0.9f));
  float inset = 6;
  // The sheen covers the top 42% of the card; taking the inset off the radius as well keeps its
  // corners parallel to the card's.
  img.FillRoundedRectGradient(x + inset, y + inset, w - 2 * inset, h * 0.42f, radius - inset,
                              Alpha(Color::White(), 0.28f), Alpha(Color::White(), 0.02f));
}

// The 8 pixel margin and the 38 pixel corner make 46, which fits inside kCardBorder's 48, so
// corners are not stretched.
Image FramePainter::SongCard(Color base) {
  Image img(640, 128);
  Card(img, 8, 6, 624, 112, 38, base);
  return img;
}

Image FramePainter::GiftCard(Color base) {
  Image img(200, 240);
  Card(img, 8, 6, 184, 224, 34, base);
  return img;
}

Image FramePainter::SettingsRow(Color base, void (*icon)(Image&, Vector2, float, Color)) {
  Image img(640, 120);
  Card(img, 8, 6, 624, 104, 36, base);
  // Level with the card's middle, 6 + 104 / 2 = 58. The badge reaches to about x = 108, within the
  // 132 pixel left border.
  Vector2 c{66, 58};
  img.FillCircle(c + Vector2{0, 3}, 40, Alpha(Color::Black(), 0.25f));
  img.FillCircle(c, 40, Alpha(Color::White(), 0.95f));
  img.StrokeCircle(c, 40, 3, Alpha(Lighten(base, 0.4f), 1.0f));
  // A null `icon` leaves the badge blank.
  if (icon) icon(img, c, 30, Darken(base, 0.25f));
  return img;
}

Image FramePainter::RoundButton(Color base, int size) {
  Image img(size, size);
  float s = static_cast<float>(size), r = s * 0.44f;
  Vector2 c{s * 0.5f, s * 0.48f};
  // A darker disc set slightly lower shows below the face as the button's thickness.
  img.FillCircle(c + Vector2{0, s * 0.03f}, r, Alpha(Darken(base, 0.5f), 0.9f));
  img.Paint(0, 0, size, size, [&](float x, float y) {
    float d = std::hypot(x - c.x, y - c.y) - r;
    // Softens the edge over one pixel: full cover half a pixel inside the circle, half on it, none
    // half a pixel outside.
    float cover = engine::Clamp(0.5f - d, 0.0f, 1.0f);
    float t = engine::Clamp((y - (c.y - r)) / (2 * r), 0.0f, 1.0f);
    return Alpha(Mix(Lighten(base, 0.3f), Darken(base, 0.15f), t), cover);
  });
  img.StrokeCircle(c, r - 1.5f, 3, Alpha(Lighten(base, 0.6f), 0.9f));
  img.FillRoundedRectGradient(c.x - r * 0.62f, c.y - r * 0.86f, r * 1.24f, r * 0.7f, r * 0.35f,
                              Alpha(Color::White(), 0.45f), Alpha(Color::White(), 0.0f));
  return img;
}

Image FramePainter::PillButton(Color base) {
  Image img(320, 112);
  // Sits 6 pixels below the face, so a dark lip shows at the bottom.
  img.FillRoundedRect(10, 14, 300, 90, 45, Alpha(Darken(base, 0.5f), 0.9f));
  img.FillRoundedRectGradient(10, 8, 300, 90, 45, Lighten(base, 0.3f), Darken(base, 0.12f));
  img.StrokeRoundedRect(10, 8, 300, 90, 45, 3, Alpha(Lighten(base, 0.6f), 0.9f));
  img.FillRoundedRectGradient(28, 13, 264, 34, 17, Alpha(Color::White(), 0.42f), Alpha(Color::White(), 0.0f));
  return img;
}

Image FramePainter::Panel() {
  // Small on purpose: it is always drawn nine-sliced, the middle stretches.
  Image img(240, 240);
  Color edge = Hex(0xB38BFF);
  img.Glow(16, 16, 208, 208, 56, 16, Alpha(Hex(0x7A3CFF), 0.35f));
  img.FillRoundedRectGradient(16, 16, 208, 208, 56, Hex(0x2A1457, 0.97f), Hex(0x140A2E, 0.97f));
  img.StrokeRoundedRect(16, 16, 208, 208, 56, 4, Alpha(edge, 0.95f));
  img.StrokeRoundedRect(22, 22, 196, 196, 50, 2, Alpha(Color::White(), 0.12f));
  return img;
}

Image FramePainter::Ring(int size, float thickness) {
  Image img(size, size);
  float s = static_cast<float>(size);
  // At the default size the radius is 128 - 11 - 2 = 115, so the stroke's outer edge stays 2
  // pixels inside the picture.
  img.StrokeCircle({s * 0.5f, s * 0.5f}, s * 0.5f - thickness * 0.5f - 2, thickness, Color::White());
  return img;
}

Image FramePainter::FocusRing() {
  Image img(112, 112);
  // The glow spreads outwards only, so the button inside the ring keeps its own look.
  img.Paint(0, 0, 112, 112, [](float px, float py) {
    const float d = Image::RoundedBoxDistance({px, py}, 14, 14, 84, 84, 26);
    if (d <= 0 || d >= 13) return Color::Clear();
    // Squared so the glow fades fast: alpha is near 0.5 at the frame, 0.125 at 6.5 pixels and 0 at
    // 13, just inside the 14 pixel margin.
    const float t = 1.0f - d / 13.0f;
    return Color{1, 1, 1, 0.5f * t * t};
  });
  img.StrokeRoundedRect(14, 14, 84, 84, 26, 7, Color::White());
  return img;
}

// Has no margin, so the shape fills the picture to its edges.
Image FramePainter::WhiteRounded() {
  Image img(64, 64);
  img.FillRoundedRect(0, 0, 64, 64, 24, Color::White());
  return img;
}

}  // namespace tovo
