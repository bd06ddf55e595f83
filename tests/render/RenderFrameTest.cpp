/*
 * Draws frames through the real renderer and judges them by their pixels, read back from a saved
 * screenshot, or by the renderer's own statistics and measurements. The window, and with it the
 * renderer and its text cache, is shared by the suite, so what one test draws can still be cached
 * when the next one runs. The picture tests follow one path: BeginFrame, draws from back to front,
 * EndFrame, SaveScreenshot, then Load into a Picture that is sampled. At 720 by 1280 a canvas unit
 * is one pixel, so drawing coordinates serve as picture coordinates.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "HeadlessWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/FontSet.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"

using namespace engine;

namespace {

// Channels run from 0 to 255 but are kept as int, so they can be subtracted without wrapping.
struct Rgb {
  int r, g, b;
};

// One headless window for the whole suite: the offscreen driver and the software
// renderer, which draw the same pixels on every machine.
class RenderFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = OpenHeadlessWindow(720, 1280);
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  // Checked before each test, because a failure in the suite's own set-up would not point at the
  // test that needs the window.
  void SetUp() override { ASSERT_TRUE(window_->ok()); }
  SdlRenderer& r() { return *window_->renderer(); }

  // The process id in the directory name keeps test runs going on at the same time from
  // overwriting each other's pictures. Only the directory is created here; the file comes from
  // SaveScreenshot.
  std::string TempPng(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("tovo_render_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }

  // Owns its surface, so the memory is released even when a failed ASSERT leaves a test early. It
  // is handed around by reference, as a copy would free the same surface again.
  struct Picture {
    SDL_Surface* s = nullptr;
    ~Picture() {
      if (s) SDL_FreeSurface(s);
    }
    Rgb At(int x, int y) const {
      // Rows are stepped by pitch, in bytes, because SDL may pad them beyond width * 4. RGBA32
      // means the bytes lie in the order R, G, B, A on any machine.
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      return {p[0], p[1], p[2]};
    }
  };

  // Fills an argument instead of returning a value because ASSERT macros need a function returning
  // void. A failure leaves Load but not the calling test.
  void Load(const std::string& path, Picture& pic) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    pic.s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(pic.s, nullptr);
  }

  static Window* window_;
};

Window* RenderFrameTest::window_ = nullptr;

SpriteRenderer* AddSprite(Scene& s, SpritePtr sprite, Vector3 at, SpriteOrientation o, int order) {
  GameObject* go = s.Create("sprite");
  go->transform()->SetPosition(at);
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = std::move(sprite);
  sr->orientation = o;
  sr->sortingOrder = order;
  return sr;
}

TEST_F(RenderFrameTest, ThemedFrameWithTilesBallTextAndPanelIsDrawn) {
  Engine engine;
  Image bg(90, 160);
  bg.FillVerticalGradient({0.05f, 0.02f, 0.2f, 1}, {0.3f, 0.05f, 0.35f, 1});
  Image tile(64, 64);
  tile.FillRoundedRect(4, 4, 56, 56, 12, {0.2f, 0.9f, 1.0f, 1});
  Image ball(32, 32);
  ball.FillCircle({16, 16}, 15, {1, 0.95f, 0.6f, 1});
  Image card(48, 48);
  card.FillRoundedRect(0, 0, 48, 48, 16, {1, 0.3f, 0.5f, 1});

  Scene& s = engine.scene();
  GameObject* cam = s.Create("camera");
  cam->transform()->SetPosition({0, 7, -8.5f});
  cam->transform()->SetLocalEulerAngles({24, 0, 0});
  cam->AddComponent<Camera>();
  // 64 pixels at 64 / 2.4, about 26.67 pixels to the unit, make the tile 2.4 world units wide.
  SpritePtr tileSprite = r().MakeSprite("blog", tile, 64 / 2.4f);
  const Vector3 tiles[] = {{0, 0, 0}, {2.75f, 0, 9}, {-2.75f, 0, 18}};
  for (Vector3 t : tiles) AddSprite(s, tileSprite, t, SpriteOrientation::Floor, 0);
  AddSprite(s, r().MakeSprite("ball", ball, 32), {0, 2, 3}, SpriteOrientation::Billboard, 10);
  GameObject* text = s.Create("text");
  text->transform()->SetPosition({2.75f, 1.5f, 9});
  text->AddComponent<TextMesh>()->text = "40%";
  SpritePtr bgSprite = r().MakeSprite("background", bg);
  SpritePtr panel = r().MakeSprite("panel", card, 100, 16);

  r().BeginFrame(Color::Black());
  // Later draws cover earlier ones, so the order is backdrop, world, panel and then its label.
  r().DrawScreenSprite(bgSprite.get(), 0, 0, 720, 1280, Color::White());
  // Three tiles, the ball and the text make five.
  EXPECT_EQ(WorldRenderer::Render(r()), 5);
  r().DrawScreenSprite(panel.get(), 110, 1100, 500, 100, Color::White());
  r().DrawText("Tap to play", 110, 1100, 500, 100, 40, Color::White(), TextAlign::Center, true);
  r().EndFrame();
  EXPECT_GT(r().lastFrameStats().triangles, 10);

  std::string path = TempPng("frame.png");
  ASSERT_TRUE(r().SaveScreenshot(path));
  Picture pic;
  Load(path, pic);
  ASSERT_EQ(pic.s->w, 720);
  ASSERT_EQ(pic.s->h, 1280);

  // Counts distinct shades on a grid of every seventh pixel. Each channel keeps its top five bits,
  // so near-equal shades merge: (255, 128, 8) becomes 31, 16 and 1, packed as 31 << 10 | 16 << 5 |
  // 1 = 32257. A blank or nearly flat frame would stay far below the limit.
  std::set<int> colours;
  for (int y = 0; y < 1280; y += 7) {
    for (int x = 0; x < 720; x += 7) {
      Rgb c = pic.At(x, y);
      colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    }
  }
  EXPECT_GT(colours.size(), 40u);

  // Where each tile's centre lands, the tile's cyan covers the violet backdrop.
  CameraView view = cam->GetComponent<Camera>()->view();
  for (Vector3 t : tiles) {
    // The probe sits 0.9 units beyond the tile's centre and is still on its cyan: half a tile is
    // 1.2 units and the clear margin of 4 pixels takes 0.15, leaving 1.05.
    Vector3 p = view.WorldToScreenPoint(t + Vector3{0, 0, 0.9f});  // in front of the ball
    Rgb c = pic.At(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(c.g, 150) << "tile at z " << t.z;
    EXPECT_GT(c.b, 200) << "tile at z " << t.z;
  }
  Vector3 b = view.WorldToScreenPoint({0, 2, 3});
  Rgb ballPx = pic.At(static_cast<int>(b.x), static_cast<int>(b.y));
  EXPECT_GT(ballPx.r, 200);
  // The panel is pink, with white text in its middle row.
  EXPECT_GT(pic.At(130, 1150).r, 200);
  int bright = 0;
  // Green tells the label from the panel: the pink has 0.3 * 255, about 77, while white is near
  // 255. Row 1150 is the middle of a panel that runs from 1100 to 1200.
  for (int x = 200; x < 520; ++x) bright += pic.At(x, 1150).g > 200;
  EXPECT_GT(bright, 10);
  // The top of the screen is the backdrop's dark violet.
  Rgb top = pic.At(10, 10);
  // The gradient starts at (0.05, 0.02, 0.2), roughly (13, 5, 51) in bytes, and the limits leave
  // room around that.
  EXPECT_LT(top.r, 40);
  EXPECT_LT(top.g, 20);
  EXPECT_GT(top.b, 30);
  std::filesystem::remove(path);
}

TEST_F(RenderFrameTest, UnchangedTextIsRasterisedOnce) {
  // The same pointer means the cached texture was found again. Text, size and the optional flag
  // each have to lead to a different texture, or one label would show another's picture.
  SDL_Texture* a = r().TextTexture("Score 10", 48);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(r().TextTexture("Score 10", 48), a);
  EXPECT_NE(r().TextTexture("Score 10", 48, true), a);
  EXPECT_NE(r().TextTexture("Score 11", 48), a);
  EXPECT_NE(r().TextTexture("Score 10", 30), a);

  for (int frame = 0; frame < 3; ++frame) {
    r().BeginFrame(Color::Black());
    r().DrawText("SPEED UP", 0, 0, 720, 100, 40, Color::White());
    r().DrawText("SPEED UP", 0, 100, 720, 100, 40, {1, 0, 0, 1});  // colour is not part of the raster
    r().EndFrame();
    // Two draws in the first frame share one raster, and later frames need none. This counts on no
    // earlier test in the suite having drawn the same words at this size, since the renderer is
    // shared.
    EXPECT_EQ(r().lastFrameStats().textRenders, frame == 0 ? 1 : 0);
  }
}

// An emoji in a song's name keeps its colours on screen where a colour face draws it; the
// white text beside it stays white.
TEST_F(RenderFrameTest, ColourEmojiKeepTheirColoursOnScreen) {
  // Asks fontconfig for a colour face that contains the musical note U+1F3B5. Without one the
  // emoji cannot come out coloured, so the test is skipped rather than failed.
  FcInit();
  FcPattern* colourFace = FcNameParse(reinterpret_cast<const FcChar8*>(":color=true"));
  FcCharSet* note = FcCharSetCreate();
  FcCharSetAddChar(note, 0x1F3B5);
  // The pattern keeps its own reference to the set, so both are destroyed separately below.
  FcPatternAddCharSet(colourFace, FC_CHARSET, note);
  FcObjectSet* files = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* found = FcFontList(nullptr, colourFace, files);
  // Read before the font set is destroyed; every fontconfig object is released before the skip can
  // leave the test.
  const bool installed = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(files);
  FcCharSetDestroy(note);
  FcPatternDestroy(colourFace);
  if (!installed) GTEST_SKIP() << "no colour emoji face installed";
  FontSet fonts;
  // Used just in the failure message, to tell which face was picked.
  const std::string face = fonts.FallbackPathFor(0x1F3B5, false);
  r().BeginFrame(Color::Black());
  r().DrawText("Song \U0001F3B5\U0001F60E", 0, 500, 720, 200, 80, Color::White());
  r().EndFrame();
  const std::string path = TempPng("emoji.png");
  ASSERT_TRUE(r().SaveScreenshot(path));
  Picture pic;
  Load(path, pic);
  int coloured = 0, white = 0;
  for (int y = 500; y < 700; ++y) {
    for (int x = 0; x < 720; ++x) {
      const Rgb c = pic.At(x, y);
      // White text on black has grey edges, whose channels are equal, so smoothing is not taken
      // for colour. A yellow such as (250, 200, 40) counts, because green and blue differ by 160.
      coloured += std::abs(c.r - c.g) > 60 || std::abs(c.g - c.b) > 60;
      white += c.r > 200 && c.g > 200 && c.b > 200;
    }
  }
  EXPECT_GT(coloured, 200) << "from " << face;
  EXPECT_GT(white, 200) << "the word beside them";
}

TEST_F(RenderFrameTest, TextIsMeasuredAndWrappedInItsBox) {
  Vector2 one = r().MeasureText("Hello", 40);
  Vector2 two = r().MeasureText("Hello Hello", 40);
  EXPECT_GT(one.x, 40);
  EXPECT_GT(two.x, one.x * 1.8f);
  // Twice the size is not exactly twice the width, as glyph widths may be rounded at each size,
  // hence the 15 percent.
  EXPECT_NEAR(r().MeasureText("Hello", 80).x, one.x * 2, one.x * 0.15f);
  Vector2 lines = r().MeasureText("A\nB", 40);
  EXPECT_GT(lines.y, one.y * 1.8f);

  // Too long for its box: drawn on two lines, never wider than the box.
  r().BeginFrame(Color::Black());
  r().DrawText("Please check your internet connection", 200, 400, 320, 200, 40, Color::White());
  r().EndFrame();
  std::string path = TempPng("wrap.png");
  ASSERT_TRUE(r().SaveScreenshot(path));
  Picture pic;
  Load(path, pic);
  int outside = 0, rowsWithInk = 0;
  // Scans 20 rows above and below the box, which spans 400 to 600, so that text spilling out
  // vertically is seen as well.
  for (int y = 380; y < 620; ++y) {
    bool ink = false;
    for (int x = 0; x < 720; ++x) {
      bool lit = pic.At(x, y).r > 128;
      ink |= lit;
      // The box runs from 200 to 520; four pixels on either side are allowed for smoothed or
      // overhanging glyph edges.
      if (lit && (x < 196 || x > 524)) ++outside;
    }
    rowsWithInk += ink;
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(rowsWithInk, 70);  // more than one line of 40-pixel text
  std::filesystem::remove(path);
}

TEST_F(RenderFrameTest, TexturesOutliveTheirRendererSafely) {
  // A sprite held by game code after the window closed must not free into a dead renderer.
  std::shared_ptr<Texture> t = r().CreateTexture(Image(8, 8, Color::White()));
  EXPECT_EQ(t->width(), 8);
  SDL_Window* second = SDL_CreateWindow("second", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(second, nullptr);
  auto* sdl = SDL_CreateRenderer(second, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(sdl, nullptr);
  std::shared_ptr<Texture> orphan;
  {
    // Wraps the SDL renderer without owning it: the test destroys that itself once this object is
    // gone.
    SdlRenderer other(sdl);
    orphan = other.CreateTexture(Image(4, 4, Color::White()));
  }
  // This also frees the textures still belonging to the SDL renderer, so from here on the orphan's
  // handle, if it kept one, would be dangling.
  SDL_DestroyRenderer(sdl);
  orphan.reset();  // must not touch the destroyed SDL renderer (ASan would tell)
  SDL_DestroyWindow(second);
}

}  // namespace
