/*
 * Turns code-painted pictures into sprites in two halves. Paint lists the pictures as pieces, each
 * a name with a closure that draws it, then fills a matching vector of images from the cache or by
 * running the closures on several threads. Upload walks both vectors by the same index and makes a
 * sprite of each pair on the renderer. Theme pieces come first, four to a palette, so a piece's
 * position alone decides whether it lands in a theme or among the named sprites. pictures_ carries
 * the work from one half to the other and is dropped once uploaded.
 */
#include "gameplay/art/ArtBook.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "gameplay/art/ArtCache.h"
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

// Sets the borders on a copy, so anyone else holding `s` keeps the sprite as it was. `s` is
// dereferenced, so it must not be null.
SpritePtr WithBorders(SpritePtr s, int left, int right, int top, int bottom) {
  auto copy = std::make_shared<Sprite>(*s);
  copy->borderLeft = left;
  copy->borderRight = right;
  copy->borderTop = top;
  copy->borderBottom = bottom;
  return copy;
}

using IconFn = void (*)(Image&, Vector2, float, Color);

// Calls the painter with the picture's centre and half its side: a 96 pixel image gives centre
// (48, 48) and size 48.
Image IconImage(int size, IconFn fn, Color color) {
  Image img(size, size);
  fn(img, {size * 0.5f, size * 0.5f}, size * 0.5f, color);
  return img;
}

// Same frame as IconImage, for painters whose arguments do not fit IconFn; the caller's lambda
// supplies the extra colours itself.
template <typename Fn>
Image Painted(int size, Fn&& fn) {
  Image img(size, size);
  fn(img, Vector2{size * 0.5f, size * 0.5f}, size * 0.5f);
  return img;
}

}  // namespace

// Must list the names in the same order as the add and addBordered calls in Paint, since sprites_
// is filled in that order. Adding a sprite means changing both places.
const std::vector<std::string>& ArtBook::SpriteNames() {
  static const std::vector<std::string> names = {
      "Khung_Blue", "Khung_Green", "Khung_Orange", "Khung_Purple", "Disc", "Diamond", "video", "Music Item",
      "Language Item", "Star-yellow", "Star-black", "Blue", "Purple", "Language", "Music", "Sound", "Rate", "Share",
      "Reminders", "Button_Round", "Button_Pill", "Button_Pill_Green", "Panel", "Coin", "Gift", "Gear", "Close", "Play", "Ring",
      "Focus_Ring", "White", "White_Rounded", "Ball", "Star1", "Star2", "Star3", "Spark", "Road", "Glow"};
  return names;
}

// Searches the named sprites only; theme pictures live in themes_ and are not found here. Gives
// null for an unknown name, and for any name before Upload has run.
SpritePtr ArtBook::Find(std::string_view name) const {
  for (const auto& s : sprites_) {
    if (s && s->name == name) return s;
  }
  return nullptr;
}

namespace {

// One picture to paint, and how it becomes a sprite.
struct Piece {
  std::string name;
  // May run on any of PaintAll's threads, and after Paint's loop has moved on, so what it captures
  // must still be alive and unchanged then.
  std::function<Image()> paint;
  // Picture pixels to one world unit: 256 pixels at 256 / 2.4 come out 2.4 units wide.
  float pixelsPerUnit = 100;
  int border = 0;
  // When set, Upload puts the four sides below on the sprite in place of the single `border`.
  bool ownBorders = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Paints every piece, spread over a few threads: the painters are pure functions of
// their arguments, so the pictures are the same whichever thread paints them.
std::vector<Image> PaintAll(const std::vector<Piece>& pieces) {
  // Sized up front so that each thread writes to its own slot: no lock is needed and the vector
  // never reallocates under them.
  std::vector<Image> images(pieces.size());
  // hardware_concurrency may return 0 when the count is unknown; at least one worker is wanted.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min<size_t>({pieces.size(), static_cast<size_t>(cores), 8});
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to exactly one thread, and a thread stuck on a slow
    // picture does not hold back the others.
    for (size_t i = next++; i < pieces.size(); i = next++) images[i] = pieces[i].paint();
  };
  std::vector<std::thread> threads;
  // The calling thread is a worker too, so one fewer is started: 4 workers mean 3 threads. With no
  // pieces workers is 0, and the test keeps the unsigned subtraction from wrapping.
  threads.reserve(workers > 0 ? workers - 1 : 0);
  try {
    for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one finish the work.
  }
  work();
  // The threads use this function's locals by reference, so they must all end before it returns.
  for (auto& t : threads) t.join();
  return images;
}

}  // namespace

// What Paint hands to Upload: images[i] is the picture of pieces[i], and the first themePieces
// entries belong to the themes.
struct ArtBook::Pictures {
  std::vector<Piece> pieces;
  size_t themePieces = 0;
  std::vector<Image> images;
};

void ArtBook::Build(Renderer& r, const std::filesystem::path& cacheFile) {
  Paint(cacheFile);
  Upload(r);
}

// Lists the whole set before getting any picture, because the cache is checked against the full
// list of names. Leaves themes_ and sprites_ untouched until Upload.
void ArtBook::Paint(const std::filesystem::path& cacheFile) {
  auto start = std::chrono::steady_clock::now();
  pictures_ = std::make_shared<Pictures>();
  std::vector<Piece>& pieces = pictures_->pieces;

  const float tilePpu = ThemePainter::kTileSize / 2.4f;
  const auto& palettes = ThemePalette::All();
  int seed = 0;
  // The closures keep a reference to the palette, which holds because All() returns a reference to
  // its list and not a temporary copy.
  for (const ThemePalette& p : palettes) {
    // A copy per palette, since `seed` has moved on by the time the closure runs.
    const int s = seed++;
    // Upload tells these four apart by index modulo 4, so their order here is fixed. The
    // background's scale is 360 / 36 = 10 pixels a unit, which makes its 640 pixels 64 units high.
    pieces.push_back({"background", [&p, s] { return ThemePainter::Background(p, s); },
                      ThemePainter::kBackgroundWidth / 36.0f});
    pieces.push_back({"blog", [&p] { return ThemePainter::Blog(p); }, tilePpu});
    pieces.push_back({"stroke", [&p] { return ThemePainter::Stroke(p); }, tilePpu});
    pieces.push_back({"effect", [&p] { return ThemePainter::Effect(p); }, tilePpu});
  }
  // Taken before any named sprite is added: it marks where the themes end.
  pictures_->themePieces = pieces.size();

  auto add = [&](std::string name, std::function<Image()> paint, float ppu = 100, int border = 0) {
    pieces.push_back({std::move(name), std::move(paint), ppu, border});
  };
  auto addBordered = [&](std::string name, std::function<Image()> paint, int left, int right, int top, int bottom) {
    pieces.push_back({std::move(name), std::move(paint), 100, 0, true, left, right, top, bottom});
  };
  const int cb = FramePainter::kCardBorder, gb = FramePainter::kGiftBorder;
  add("Khung_Blue", [] { return FramePainter::SongCard(kBlue); }, 100, cb);
  add("Khung_Green", [] { return FramePainter::SongCard(kGreen); }, 100, cb);
  add("Khung_Orange", [] { return FramePainter::SongCard(kOrange); }, 100, cb);
  add("Khung_Purple", [] { return FramePainter::SongCard(kPurple); }, 100, cb);
  add("Disc", [] { return Painted(128, [](Image& i, Vector2 c, float s) { IconPainter::Disc(i, c, s, Hex(0xFF4FA0)); }); });
  add("Diamond", [] { return Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Diamond(i, c, s); }); });
  add("video", [] { return IconImage(96, IconPainter::Video, kIcon); });
  add("Music Item", [] { return IconImage(96, IconPainter::Note, kIcon); });
  add("Language Item", [] { return IconImage(96, IconPainter::FolderPlus, Hex(0xFFD23F)); });
  add("Star-yellow", [] {
    return Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Star(i, c, s, Hex(0xFFD23F), Hex(0xFFF3B0)); });
  });
  add("Star-black", [] {
    return Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Star(i, c, s, Hex(0x2A2440), Hex(0x4A4266)); });
  });
  add("Blue", [] { return FramePainter::GiftCard(kBlue); }, 100, gb);
  add("Purple", [] { return FramePainter::GiftCard(kPurple); }, 100, gb);
  const int ib = FramePainter::kRowIconBorder, rb = FramePainter::kRowBorder;
  // The wide left border keeps the icon badge out of the part that stretches.
  addBordered("Language", [] { return FramePainter::SettingsRow(kBlue, IconPainter::Globe); }, ib, rb, rb, rb);
  addBordered("Music", [] { return FramePainter::SettingsRow(kPurple, IconPainter::Note); }, ib, rb, rb, rb);
  addBordered("Sound", [] { return FramePainter::SettingsRow(kGreen, IconPainter::Speaker); }, ib, rb, rb, rb);
  addBordered("Rate", [] { return FramePainter::SettingsRow(kOrange, IconPainter::Heart); }, ib, rb, rb, rb);
  addBordered("Share", [] { return FramePainter::SettingsRow(Hex(0xFF4F8B), IconPainter::Share); }, ib, rb, rb, rb);
  addBordered("Reminders", [] { return FramePainter::SettingsRow(Hex(0x2EC4B6), IconPainter::Bell); }, ib, rb, rb, rb);
  add("Button_Round", [] { return FramePainter::RoundButton(Hex(0xFF4F8B)); });
  const int pb = FramePainter::kPillBorder, pt = FramePainter::kPillBorderTop;
  addBordered("Button_Pill", [] { return FramePainter::PillButton(Hex(0xFF4F8B)); }, pb, pb, pt, pt);
  addBordered("Button_Pill_Green", [] { return FramePainter::PillButton(kGreen); }, pb, pb, pt, pt);
  add("Panel", [] { return FramePainter::Panel(); }, 100, FramePainter::kPanelBorder);
  add("Coin", [] { return Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Coin(i, c, s); }); });
  add("Gift", [] { return Painted(96, [](Image& i, Vector2 c, float s) { IconPainter::Gift(i, c, s); }); });
  add("Gear", [] { return IconImage(96, IconPainter::Gear, kIcon); });
  add("Close", [] { return IconImage(96, IconPainter::Close, kIcon); });
  add("Play", [] { return IconImage(96, IconPainter::Play, kIcon); });
  add("Ring", [] { return FramePainter::Ring(); });
  add("Focus_Ring", [] { return FramePainter::FocusRing(); }, 100, FramePainter::kFocusBorder);
  // Four pixels at 4 pixels a unit: a plain square one unit wide.
  add("White", [] { return Image(4, 4, Color::White()); }, 4);
  add("White_Rounded", [] { return FramePainter::WhiteRounded(); }, 100, 28);
  add("Ball", [] { return WorldArtPainter::Ball(); }, 128);
  add("Star1", [] { return WorldArtPainter::CheckpointStars(1); }, 128 / 1.2f);
  add("Star2", [] { return WorldArtPainter::CheckpointStars(2); }, 128 / 1.2f);
  add("Star3", [] { return WorldArtPainter::CheckpointStars(3); }, 128 / 1.2f);
  add("Spark", [] { return WorldArtPainter::Spark(); }, 32 / 0.3f);
  // About 23.3 pixels a unit, so 192 pixels span 8.25 units and 512 span 22.
  add("Road", [] { return WorldArtPainter::Road(); }, 192 / 8.25f);
  add("Glow", [] { return WorldArtPainter::Glow(); }, 128);

  std::vector<Image>& images = pictures_->images;
  fromCache_ = false;
  // A key of 0 means no caching, either because no file was given or because BuildKey could not
  // identify the program. The cache is then neither read nor written.
  const uint64_t key = cacheFile.empty() ? 0 : ArtCache::BuildKey(kArtVersion);
  std::vector<std::string> names;
  names.reserve(pieces.size());
  // Theme names repeat for each palette, so the cache relies on their order as well as on the
  // names.
  for (const Piece& p : pieces) names.push_back(p.name);
  if (key) fromCache_ = ArtCache(cacheFile).Load(key, names, images);
  if (!fromCache_) {
    images = PaintAll(pieces);
    // The result is ignored on purpose of the flow: a failed save leaves the painted images
    // usable, and the next start paints again.
    if (key) ArtCache(cacheFile).Save(key, names, images);
  }
  paintMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Clears the earlier sprites first, so a second call replaces the book's contents and does not
// append to them.
void ArtBook::Upload(Renderer& r) {
  auto start = std::chrono::steady_clock::now();
  themes_.clear();
  sprites_.clear();
  // Reached when Paint has not run, or when an earlier Upload already used up its pictures; this
  // paints without a cache file.
  if (!pictures_) Paint();
  const std::vector<Piece>& pieces = pictures_->pieces;
  const std::vector<Image>& images = pictures_->images;
  const size_t themePieces = pictures_->themePieces;
  const auto& palettes = ThemePalette::All();

  // Textures are made on this thread, in the book's order.
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    SpritePtr sprite = r.MakeSprite(piece.name, images[i], piece.pixelsPerUnit, piece.border);
    if (piece.ownBorders) sprite = WithBorders(std::move(sprite), piece.left, piece.right, piece.top, piece.bottom);
    if (i < themePieces) {
      // For example, piece 5 has 5 % 4 = 1 and 5 / 4 = 1, so it is the blog of the second theme.
      // Each background opens a new theme, which the next three pieces then fill.
      if (i % 4 == 0) {
        themes_.emplace_back();
        themes_.back().name = palettes[i / 4].name;
      }
      ThemeSprites& t = themes_.back();
      (i % 4 == 0 ? t.background : i % 4 == 1 ? t.blog : i % 4 == 2 ? t.stroke : t.effect) = std::move(sprite);
    } else {
      sprites_.push_back(std::move(sprite));
    }
  }

  // Frees the pixels and closures, which are not needed once the sprites exist.
  pictures_.reset();
  // Adds the two halves' own times, leaving out any wait between them.
  buildMs_ = paintMs_ + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::Log::Format("Art {}: {} themes, {} sprites in {:.0f} ms ({} {:.0f} ms)", fromCache_ ? "read" : "painted",
                      themes_.size(), sprites_.size(), buildMs_, fromCache_ ? "reading" : "painting", paintMs_);
}

}  // namespace tovo
