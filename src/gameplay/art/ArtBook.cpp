#include "gameplay/art/ArtBook.h"

#include <chrono>
#include <memory>

#include "gameplay/art/ArtColor.h"
#include "gameplay/art/FramePainter.h"
#include "gameplay/art/IconPainter.h"
#include "gameplay/art/ThemePainter.h"
#include "gameplay/art/ThemePalette.h"
#include "gameplay/art/WorldArtPainter.h"
#include "platform/engine/Log.h"

namespace tovo {

using engine::Color;
using engine::Image;
using engine::Renderer;
using engine::Sprite;
using engine::SpritePtr;
using engine::Vector2;
using namespace art;

namespace {

constexpr Color kBlue = Hex(0x2F7BFF), kGreen = Hex(0x22C47A), kOrange = Hex(0xFF8A2B), kPurple = Hex(0x8A4DFF);
constexpr Color kIcon = Hex(0xFFFFFF);

SpritePtr WithBorders(SpritePtr s, int left, int right, int top, int bottom) {
  auto copy = std::make_shared<Sprite>(*s);
  copy->borderLeft = left;
  copy->borderRight = right;
  copy->borderTop = top;
  copy->borderBottom = bottom;
  return copy;
}

using IconFn = void (*)(Image&, Vector2, float, Color);

Image IconImage(int size, IconFn fn, Color color) {
  Image img(size, size);
  fn(img, {size * 0.5f, size * 0.5f}, size * 0.5f, color);
  return img;
}

template <typename Fn>
Image Painted(int size, Fn&& fn) {
  Image img(size, size);
  fn(img, Vector2{size * 0.5f, size * 0.5f}, size * 0.5f);
  return img;
}

}  // namespace

const std::vector<std::string>& ArtBook::SpriteNames() {
  static const std::vector<std::string> names = {
      "Khung_Blue", "Khung_Green", "Khung_Orange", "Khung_Purple", "Disc", "Diamond", "video", "Music Item",
      "Language Item", "Star-yellow", "Star-black", "Blue", "Purple", "Language", "Music", "Sound", "Rate", "Share",
      "Button_Round", "Button_Pill", "Button_Pill_Green", "Panel", "Coin", "Gift", "Gear", "Close", "Play", "Ring",
      "White", "White_Rounded", "Ball", "Star1", "Star2", "Star3", "Spark", "Road", "Glow"};
  return names;
}

SpritePtr ArtBook::Find(std::string_view name) const {
  for (const auto& s : sprites_) {
    if (s && s->name == name) return s;
  }
  return nullptr;
}

void ArtBook::Build(Renderer& r) {
  auto start = std::chrono::steady_clock::now();
  themes_.clear();
  sprites_.clear();

  const float tilePpu = ThemePainter::kTileSize / 2.4f;
  int seed = 0;
  for (const ThemePalette& p : ThemePalette::All()) {
    ThemeSprites t;
    t.name = p.name;
    t.background = r.MakeSprite("background", ThemePainter::Background(p, seed++), ThemePainter::kBackgroundWidth / 36.0f);
    t.blog = r.MakeSprite("blog", ThemePainter::Blog(p), tilePpu);
    t.stroke = r.MakeSprite("stroke", ThemePainter::Stroke(p), tilePpu);
    t.effect = r.MakeSprite("effect", ThemePainter::Effect(p), tilePpu);
    themes_.push_back(std::move(t));
  }

  auto add = [&](SpritePtr s) { sprites_.push_back(std::move(s)); };
  const int cb = FramePainter::kCardBorder, gb = FramePainter::kGiftBorder;
  add(r.MakeSprite("Khung_Blue", FramePainter::SongCard(kBlue), 100, cb));
  add(r.MakeSprite("Khung_Green", FramePainter::SongCard(kGreen), 100, cb));
  add(r.MakeSprite("Khung_Orange", FramePainter::SongCard(kOrange), 100, cb));
  add(r.MakeSprite("Khung_Purple", FramePainter::SongCard(kPurple), 100, cb));
  add(r.MakeSprite("Disc", Painted(128, [](Image& i, Vector2 c, float s) { IconPainter::Disc(i, c, s, Hex(0xFF4FA0)); })));
  add(r.MakeSprite("Diamond", Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Diamond(i, c, s); })));
  add(r.MakeSprite("video", IconImage(96, IconPainter::Video, kIcon)));
  add(r.MakeSprite("Music Item", IconImage(96, IconPainter::Note, kIcon)));
  add(r.MakeSprite("Language Item", IconImage(96, IconPainter::FolderPlus, Hex(0xFFD23F))));
  add(r.MakeSprite("Star-yellow",
                   Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Star(i, c, s, Hex(0xFFD23F), Hex(0xFFF3B0)); })));
  add(r.MakeSprite("Star-black",
                   Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Star(i, c, s, Hex(0x2A2440), Hex(0x4A4266)); })));
  add(r.MakeSprite("Blue", FramePainter::GiftCard(kBlue), 100, gb));
  add(r.MakeSprite("Purple", FramePainter::GiftCard(kPurple), 100, gb));
  const int ib = FramePainter::kRowIconBorder, rb = FramePainter::kRowBorder;
  add(WithBorders(r.MakeSprite("Language", FramePainter::SettingsRow(kBlue, IconPainter::Globe)), ib, rb, rb, rb));
  add(WithBorders(r.MakeSprite("Music", FramePainter::SettingsRow(kPurple, IconPainter::Note)), ib, rb, rb, rb));
  add(WithBorders(r.MakeSprite("Sound", FramePainter::SettingsRow(kGreen, IconPainter::Speaker)), ib, rb, rb, rb));
  add(WithBorders(r.MakeSprite("Rate", FramePainter::SettingsRow(kOrange, IconPainter::Heart)), ib, rb, rb, rb));
  add(WithBorders(r.MakeSprite("Share", FramePainter::SettingsRow(Hex(0xFF4F8B), IconPainter::Share)), ib, rb, rb, rb));
  add(r.MakeSprite("Button_Round", FramePainter::RoundButton(Hex(0xFF4F8B))));
  const int pb = FramePainter::kPillBorder, pt = FramePainter::kPillBorderTop;
  add(WithBorders(r.MakeSprite("Button_Pill", FramePainter::PillButton(Hex(0xFF4F8B))), pb, pb, pt, pt));
  add(WithBorders(r.MakeSprite("Button_Pill_Green", FramePainter::PillButton(kGreen)), pb, pb, pt, pt));
  add(r.MakeSprite("Panel", FramePainter::Panel(), 100, FramePainter::kPanelBorder));
  add(r.MakeSprite("Coin", Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Coin(i, c, s); })));
  add(r.MakeSprite("Gift", Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Gift(i, c, s); })));
  add(r.MakeSprite("Gear", IconImage(96, IconPainter::Gear, kIcon)));
  add(r.MakeSprite("Close", IconImage(96, IconPainter::Close, kIcon)));
  add(r.MakeSprite("Play", IconImage(96, IconPainter::Play, kIcon)));
  add(r.MakeSprite("Ring", FramePainter::Ring()));
  add(r.MakeSprite("White", Image(4, 4, Color::White()), 4));
  add(r.MakeSprite("White_Rounded", FramePainter::WhiteRounded(), 100, 28));
  add(r.MakeSprite("Ball", WorldArtPainter::Ball(), 128));
  add(r.MakeSprite("Star1", WorldArtPainter::CheckpointStars(1), 128 / 1.2f));
  add(r.MakeSprite("Star2", WorldArtPainter::CheckpointStars(2), 128 / 1.2f));
  add(r.MakeSprite("Star3", WorldArtPainter::CheckpointStars(3), 128 / 1.2f));
  add(r.MakeSprite("Spark", WorldArtPainter::Spark(), 32 / 0.3f));
  add(r.MakeSprite("Road", WorldArtPainter::Road(), 192 / 8.25f));
  add(r.MakeSprite("Glow", WorldArtPainter::Glow(), 128));

  buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::Log::Format("Art painted: {} themes, {} sprites in {:.0f} ms", themes_.size(), sprites_.size(), buildMs_);
}

}  // namespace tovo
