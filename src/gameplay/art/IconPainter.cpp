/*
 * Builds icons from circles, polygons, lines and per-pixel shading, laid back to front so later
 * shapes cover earlier ones. Sizes are fractions of r, apart from a few thin strokes and edge
 * margins given in pixels, and y grows downwards. The methods do not call one another or keep
 * state; only the image passed in changes. Parts of one silhouette overlap slightly on purpose, so
 * no seam shows between them.
 */
#include "gameplay/art/IconPainter.h"

#include <cmath>
#include <vector>

#include "gameplay/art/ArtColor.h"

namespace tovo {

using engine::Clamp;
using engine::Color;
using engine::Image;
using engine::kPi;
using engine::Vector2;
using namespace art;

void IconPainter::Disc(Image& img, Vector2 c, float r, Color label) {
  // The shadow sits 0.04r lower, so 0.94r is the largest disc whose shadow stays near the edge of
  // the square, at 0.98r.
  float R = r * 0.94f;
  img.FillCircle(c + Vector2{0, r * 0.04f}, R, Alpha(Color::Black(), 0.35f));
  img.FillCircle(c, R, Hex(0x16161C));
  // Six grooves, from 0.45R to 0.90R, all outside the label's 0.36R.
  for (float g = 0.45f; g < 0.95f; g += 0.09f) img.StrokeCircle(c, R * g, 1.2f, Hex(0x2C2C36));
  // A sheen across the grooves, as light catches vinyl.
  img.Paint(static_cast<int>(c.x - R) - 1, static_cast<int>(c.y - R) - 1, static_cast<int>(c.x + R) + 2,
            static_cast<int>(c.y + R) + 2, [&](float x, float y) {
              float dx = x - c.x, dy = y - c.y, d = std::hypot(dx, dy);
              if (d > R - 1) return Color::Clear();
              float a = std::atan2(dy, dx);
              // The absolute cosine gives two opposite streaks, and the high power narrows them:
              // 20 degrees off the axis only about a third of the light is left.
              float sheen = std::pow(std::fabs(std::cos(a - 0.8f)), 18.0f);
              // Fades in from 0.42R to 0.52R, so the streaks do not meet the label abruptly.
              return Alpha(Color::White(), sheen * 0.22f * Clamp((d - R * 0.42f) / (R * 0.1f), 0.0f, 1.0f));
            });
  // Label and hole go on after the sheen, which keeps the streaks off them.
  img.FillCircle(c, R * 0.36f, label);
  img.FillCircle(c - Vector2{R * 0.08f, R * 0.1f}, R * 0.2f, Alpha(Lighten(label, 0.45f), 0.6f));
  img.FillCircle(c, R * 0.07f, Hex(0x0E0E12));
  img.StrokeCircle(c, R - 1, 2, Alpha(Color::White(), 0.18f));
}

void IconPainter::Diamond(Image& img, Vector2 c, float r) {
  float w = r * 0.95f, top = c.y - r * 0.62f, mid = c.y - r * 0.2f, bot = c.y + r * 0.8f;
  Color light = Hex(0xB8F9FF), base = Hex(0x33D1FF), deep = Hex(0x1673E0);
  // The whole lower triangle goes down first; the middle and right facets then cover parts of it,
  // leaving the left facet in the base colour.
  img.FillPolygon({{c.x - w, mid}, {c.x + w, mid}, {c.x, bot}}, base);
  img.FillPolygon({{c.x - w * 0.35f, mid}, {c.x + w * 0.35f, mid}, {c.x, bot}}, Lighten(base, 0.25f));
  img.FillPolygon({{c.x + w * 0.35f, mid}, {c.x + w, mid}, {c.x, bot}}, deep);
  img.FillPolygon({{c.x - w * 0.55f, top}, {c.x + w * 0.55f, top}, {c.x + w, mid}, {c.x - w, mid}}, light);
  // Its lower corners at 0.35w are those of the middle facet below, so the cut lines run on across
  // the girdle.
  img.FillPolygon({{c.x - w * 0.2f, top}, {c.x + w * 0.2f, top}, {c.x + w * 0.35f, mid}, {c.x - w * 0.35f, mid}},
                  Color::White());
  img.FillStar({c.x + w * 0.55f, top + r * 0.05f}, r * 0.22f, r * 0.05f, 4, Alpha(Color::White(), 0.95f), 0);
}

void IconPainter::Video(Image& img, Vector2 c, float r, Color color) {
  float w = r * 1.2f, h = r * 0.95f;
  // The body ends at 0.4w and the lens starts at 0.45w, leaving a narrow gap between them.
  img.FillRoundedRect(c.x - w * 0.85f, c.y - h * 0.5f, w * 1.25f, h, r * 0.22f, color);
  img.FillPolygon({{c.x + w * 0.45f, c.y - h * 0.08f}, {c.x + w * 0.85f, c.y - h * 0.42f},
                   {c.x + w * 0.85f, c.y + h * 0.42f}, {c.x + w * 0.45f, c.y + h * 0.08f}},
                  color);
  // Close to the middle of the body, which spans -0.85w to 0.4w, rather than the middle of the
  // whole icon.
  Vector2 p{c.x - w * 0.22f, c.y};
  img.FillPolygon({{p.x - r * 0.17f, p.y - r * 0.25f}, {p.x + r * 0.27f, p.y}, {p.x - r * 0.17f, p.y + r * 0.25f}},
                  Hex(0x1B1035));
}

void IconPainter::Note(Image& img, Vector2 c, float r, Color color) {
  float t = r * 0.13f;
  Vector2 h1{c.x - r * 0.42f, c.y + r * 0.5f}, h2{c.x + r * 0.5f, c.y + r * 0.32f};
  img.FillCircle(h1, r * 0.26f, color);
  img.FillCircle(h2, r * 0.26f, color);
  Vector2 s1{h1.x + r * 0.2f, h1.y}, s2{h2.x + r * 0.2f, h2.y};
  // The tops differ in height by 0.18r, as the heads do, so both stems are 1.05r long and the beam
  // slants with the notes.
  Vector2 top1{s1.x, c.y - r * 0.55f}, top2{s2.x, c.y - r * 0.73f};
  img.DrawLine(s1, top1, t, color);
  img.DrawLine(s2, top2, t, color);
  // Widened by half a stem at each end so the beam covers the full width of both stems.
  img.FillPolygon({{top1.x - t * 0.5f, top1.y}, {top2.x + t * 0.5f, top2.y - t * 0.3f},
                   {top2.x + t * 0.5f, top2.y + r * 0.28f}, {top1.x - t * 0.5f, top1.y + r * 0.28f}},
                  color);
}

void IconPainter::FolderPlus(Image& img, Vector2 c, float r, Color color) {
  float w = r * 1.7f, h = r * 1.25f, x = c.x - w * 0.5f, y = c.y - h * 0.42f;
  // The tab is painted first so the folder's body hides its lower part.
  img.FillRoundedRect(x, y - r * 0.18f, w * 0.45f, r * 0.4f, r * 0.12f, Darken(color, 0.15f));
  img.FillRoundedRect(x, y, w, h, r * 0.16f, color);
  img.FillRoundedRect(x, y + h * 0.18f, w, h * 0.82f, r * 0.16f, Lighten(color, 0.12f));
  float pl = r * 0.42f, pt = r * 0.14f;
  // The front pocket spans 0.18h to h, so 0.58h puts the plus almost at its middle.
  Vector2 m{c.x, y + h * 0.58f};
  Color ink = Hex(0x1B1035);
  img.DrawLine({m.x - pl, m.y}, {m.x + pl, m.y}, pt, ink);
  img.DrawLine({m.x, m.y - pl}, {m.x, m.y + pl}, pt, ink);
}

void IconPainter::Star(Image& img, Vector2 c, float r, Color fill, Color rim) {
  // The larger star underneath becomes the rim: only what the 0.8r fill leaves uncovered stays
  // visible.
  img.FillStar(c, r * 0.98f, r * 0.5f, 5, rim);
  img.FillStar(c + Vector2{0, r * 0.03f}, r * 0.8f, r * 0.4f, 5, fill);
  // Top-left facets catch the light.
  img.FillStar(c + Vector2{-r * 0.06f, -r * 0.08f}, r * 0.46f, r * 0.22f, 5, Alpha(Lighten(fill, 0.5f), 0.55f));
}

void IconPainter::Coin(Image& img, Vector2 c, float r) {
  // The darker disc shows as a thick lower edge; 0.08r + 0.92r brings it exactly to the bottom of
  // the square.
  img.FillCircle(c + Vector2{0, r * 0.08f}, r * 0.92f, Hex(0xC2761A));
  img.FillCircle(c, r * 0.92f, Hex(0xFFC93C));
  img.StrokeCircle(c, r * 0.7f, r * 0.08f, Hex(0xE89A1E));
  img.FillCircle(c, r * 0.62f, Hex(0xFFD95A));
  img.FillStar(c, r * 0.42f, r * 0.19f, 5, Hex(0xE8951C));
  img.FillCircle(c - Vector2{r * 0.38f, r * 0.42f}, r * 0.16f, Alpha(Color::White(), 0.7f));
}

void IconPainter::Gift(Image& img, Vector2 c, float r) {
  Color box = Hex(0xFF4F8B), lid = Hex(0xFF6FA3), ribbon = Hex(0xFFD23F);
  float w = r * 1.5f, h = r * 1.0f;
  img.FillRoundedRect(c.x - w * 0.45f, c.y - r * 0.1f, w * 0.9f, h, r * 0.1f, box);
  img.FillRoundedRect(c.x - w * 0.5f, c.y - r * 0.38f, w, r * 0.34f, r * 0.1f, lid);
  // Runs from the top of the lid to the bottom of the box: -0.38r + 1.28r = 0.9r, the same as
  // -0.1r + r. Changing the box means changing this too.
  img.FillRect(c.x - r * 0.12f, c.y - r * 0.38f, r * 0.24f, h + r * 0.28f, ribbon);
  img.FillCircle({c.x - r * 0.3f, c.y - r * 0.55f}, r * 0.22f, ribbon);
  img.FillCircle({c.x + r * 0.3f, c.y - r * 0.55f}, r * 0.22f, ribbon);
  img.FillCircle({c.x, c.y - r * 0.45f}, r * 0.14f, Darken(ribbon, 0.15f));
}

void IconPainter::Gear(Image& img, Vector2 c, float r, Color color) {
  std::vector<Vector2> teeth;
  int n = 8;
  for (int i = 0; i < n * 4; ++i) {
    float a = i * 2 * kPi / (n * 4) + kPi / (n * 4);
    // Four points make a tooth: two at the outer radius for its flat top, two at the inner for the
    // valley. With 32 points they are 11.25 degrees apart.
    float rr = (i % 4 == 0 || i % 4 == 1) ? r * 0.92f : r * 0.7f;
    teeth.push_back({c.x + std::cos(a) * rr, c.y + std::sin(a) * rr});
  }
  img.FillPolygon(teeth, color);
  // Slightly wider than the 0.7r valleys, so their straight bottoms become round.
  img.FillCircle(c, r * 0.72f, color);
  img.FillCircle(c, r * 0.32f, Hex(0x1B1035));
}

void IconPainter::Close(Image& img, Vector2 c, float r, Color color) {
  float l = r * 0.42f, t = r * 0.2f;
  img.DrawLine(c - Vector2{l, l}, c + Vector2{l, l}, t, color);
  img.DrawLine({c.x - l, c.y + l}, {c.x + l, c.y - l}, t, color);
}

void IconPainter::Play(Image& img, Vector2 c, float r, Color color) {
  // Pushed right because a triangle looks centred by its centroid, here (-0.42 - 0.42 + 0.66) / 3
  // = -0.06r, close to c.
  img.FillPolygon({{c.x - r * 0.42f, c.y - r * 0.62f}, {c.x + r * 0.66f, c.y}, {c.x - r * 0.42f, c.y + r * 0.62f}},
                  color);
}

void IconPainter::Globe(Image& img, Vector2 c, float r, Color color) {
  float R = r * 0.82f, t = r * 0.1f;
  img.StrokeCircle(c, R, t, color);
  img.DrawLine({c.x - R, c.y}, {c.x + R, c.y}, t * 0.8f, color);
  img.DrawLine({c.x, c.y - R}, {c.x, c.y + R}, t * 0.8f, color);
  // The meridian: an ellipse drawn as a ring squeezed sideways.
  img.Paint(static_cast<int>(c.x - R), static_cast<int>(c.y - R), static_cast<int>(c.x + R) + 1,
            static_cast<int>(c.y + R) + 1, [&](float x, float y) {
              // Dividing dx by 0.45 turns the ellipse into a circle of radius R; multiplying the
              // distance by 0.45 brings it back to pixels. That is exact at the equator, and the
              // line thickens towards the poles.
              float dx = (x - c.x) / 0.45f, dy = y - c.y;
              float d = std::fabs(std::hypot(dx, dy) - R) * 0.45f;
              // Alpha replaces the channel, so color.a is multiplied back in to keep a translucent
              // colour translucent.
              return Alpha(color, Clamp(0.5f - (d - t * 0.4f), 0.0f, 1.0f) * color.a);
            });
  for (float k : {-0.5f, 0.5f}) {
    // Half the chord at that height, 0.866R for k = 0.5, so the parallels end on the outer ring.
    float y = c.y + R * k, half = std::sqrt(1 - k * k) * R;
    img.DrawLine({c.x - half, y}, {c.x + half, y}, t * 0.7f, color);
  }
}

void IconPainter::Bell(Image& img, Vector2 c, float r, Color color) {
  // A dome over a body that widens to its rim, the knob on top and the clapper below.
  img.FillCircle({c.x, c.y - r * 0.2f}, r * 0.5f, color);
  img.FillPolygon({{c.x - r * 0.5f, c.y - r * 0.2f}, {c.x + r * 0.5f, c.y - r * 0.2f}, {c.x + r * 0.72f, c.y + r * 0.38f},
                   {c.x - r * 0.72f, c.y + r * 0.38f}},
                  color);
  // Covers the body's lower edge at 0.38r and reaches 0.48r, where the clapper, starting at 0.45r,
  // still touches it.
  img.FillRoundedRect(c.x - r * 0.8f, c.y + r * 0.32f, r * 1.6f, r * 0.16f, r * 0.08f, color);
  img.FillCircle({c.x, c.y - r * 0.76f}, r * 0.13f, color);
  img.FillCircle({c.x, c.y + r * 0.62f}, r * 0.17f, color);
}

void IconPainter::Speaker(Image& img, Vector2 c, float r, Color color) {
  img.FillRoundedRect(c.x - r * 0.75f, c.y - r * 0.25f, r * 0.36f, r * 0.5f, r * 0.06f, color);
  img.FillPolygon({{c.x - r * 0.45f, c.y - r * 0.25f}, {c.x - r * 0.02f, c.y - r * 0.62f},
                   {c.x - r * 0.02f, c.y + r * 0.62f}, {c.x - r * 0.45f, c.y + r * 0.25f}},
                  color);
  // Two sound waves, arcs of rings clipped to the right side.
  for (float rr : {r * 0.38f, r * 0.68f}) {
    img.Paint(static_cast<int>(c.x), static_cast<int>(c.y - rr - 4), static_cast<int>(c.x + rr + 6),
              static_cast<int>(c.y + rr + 5), [&](float x, float y) {
                float dx = x - (c.x + r * 0.02f), dy = y - c.y;
                // Keeps a wedge of about 61 degrees above and below the axis, and also drops
                // everything left of the arcs' centre.
                if (dx < std::fabs(dy) * 0.55f) return Color::Clear();
                float d = std::fabs(std::hypot(dx, dy) - rr) - r * 0.05f;
                return Alpha(color, Clamp(0.5f - d, 0.0f, 1.0f) * color.a);
              });
  }
}

void IconPainter::Heart(Image& img, Vector2 c, float r, Color color) {
  float k = r * 0.3f;
  img.FillCircle({c.x - k, c.y - r * 0.2f}, r * 0.36f, color);
  img.FillCircle({c.x + k, c.y - r * 0.2f}, r * 0.36f, color);
  // At this height the lobes are 0.64r wide (0.3 + the root of 0.36² - 0.12²), so the triangle's
  // corners meet their outline without a step.
  img.FillPolygon({{c.x - r * 0.64f, c.y - r * 0.08f}, {c.x + r * 0.64f, c.y - r * 0.08f}, {c.x, c.y + r * 0.68f}},
                  color);
  img.FillCircle({c.x - r * 0.34f, c.y - r * 0.32f}, r * 0.1f, Alpha(Color::White(), 0.55f));
}

void IconPainter::Share(Image& img, Vector2 c, float r, Color color) {
  Vector2 a{c.x + r * 0.45f, c.y - r * 0.5f}, b{c.x - r * 0.45f, c.y}, d{c.x + r * 0.45f, c.y + r * 0.5f};
  img.DrawLine(a, b, r * 0.12f, color);
  img.DrawLine(b, d, r * 0.12f, color);
  // Drawn after the lines so the discs cover their ends.
  for (Vector2 p : {a, b, d}) img.FillCircle(p, r * 0.22f, color);
}

}  // namespace tovo
