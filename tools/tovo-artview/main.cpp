// Renders sample frames of the game's art to PNG files, for looking at the art
// without playing: a frame of play, a menu, and a sheet of every named sprite.
//
//   tovo-artview OUT.png [--scene game|menu|settings|sheet] [--theme N] [--size WxH]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "gameplay/art/ArtBook.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"

using namespace engine;

namespace {

// Command-line settings. An empty `out` is how main tells that no output file was given. The
// default size matches the 720 by 1280 layout that the screen-drawing functions below are written
// for.
struct Args {
  std::string out, scene = "game";
  int theme = 0, width = 720, height = 1280;
};

const Color kInk{1, 1, 1, 1};

// Puts one sprite object into the scene and returns it, so callers can go on to set its scale or
// blend mode. `size` stays at zero unless passed, which only the backdrop and the ball's glow do.
// The sorting orders used in BuildRoad run from -100 for the backdrop to 10 for the ball.
GameObject* Sprite3D(Scene& s, const char* name, SpritePtr sprite, Vector3 at, SpriteOrientation o, int order,
                     Color c = Color::White(), Vector2 size = {0, 0}) {
  GameObject* go = s.Create(name);
  go->transform()->SetPosition(at);
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->orientation = o;
  r->sortingOrder = order;
  r->color = c;
  r->size = size;
  return go;
}

// Poses a single still moment of play. Each z is an offset from `ballZ`, so the camera, road,
// tiles and ball shift together when it changes.
void BuildRoad(Scene& scene, const tovo::ArtBook& art, const tovo::ThemeSprites& theme, float ballZ) {
  GameObject* camGo = scene.Create("Main Camera");
  camGo->transform()->SetPosition({0, 7.0f, ballZ - 8.5f});
  camGo->transform()->SetLocalEulerAngles({24, 0, 0});
  auto* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 60;

  // The backdrop faces the camera far ahead, filling the view.
  CameraView v = cam->view();
  float depth = 300;
  // The height of the view at that distance, plus 4% so the edges stay out of sight: 2 * 300 *
  // tan(30 degrees) is about 346, and times 1.04 about 360. The width follows from the fixed
  // 720:1280 shape, about 203.
  float height = 2 * depth * std::tan(v.fieldOfView * 0.5f * kDeg2Rad) * 1.04f;
  // Going along the camera's own forward direction keeps the backdrop centred although the camera
  // is pitched by 24 degrees.
  Vector3 at = v.position + v.forward() * depth;
  Sprite3D(scene, "background", theme.background, at, SpriteOrientation::Billboard, -100, Color::White(),
           {height * 720.0f / 1280.0f, height});

  // Lies 0.05 below the tiles, which sit at y 0, and sorts behind them.
  GameObject* road = Sprite3D(scene, "road", art.Find("Road"), {0, -0.05f, ballZ + 30}, SpriteOrientation::Floor, -50);
  road->transform()->SetLocalScale({1, 3.5f, 1});

  // The lane of each row's real tile; lanes 0, 1 and 2 become x -2.75, 0 and 2.75. Row 2, for
  // instance, is in lane 2, so its tile lies at x 2.75 and 18 units ahead of `ballZ`. The loop's
  // bound of 12 must match the number of entries.
  const int lanes[] = {1, 1, 2, 0, 1, 2, 2, 1, 0, 1, 2, 1};
  for (int i = 0; i < 12; ++i) {
    float z = ballZ + 9.0f * i;
    float x = (lanes[i] - 1) * 2.75f;
    std::string n = fmt::format("tile{}", i);
    Sprite3D(scene, n.c_str(), theme.blog, {x, 0, z}, SpriteOrientation::Floor, 0);
    // Shares the tile's exact position, so only the higher sorting order puts the outline on top.
    Sprite3D(scene, n.c_str(), theme.stroke, {x, 0, z}, SpriteOrientation::Floor, 1);
    // Two rows also get faded decoys in the lanes their real tile leaves free: row 4 in lanes 0
    // and 2, row 8 in lanes 1 and 2.
    if (i == 4 || i == 8) {
      for (int lane = 0; lane < 3; ++lane) {
        if (lane == lanes[i]) continue;
        Sprite3D(scene, "fake", theme.blog, {(lane - 1) * 2.75f, 0, z}, SpriteOrientation::Floor, 0,
                 {1, 1, 1, 0.55f});
      }
    }
    if (i == 3 || i == 6) {
      GameObject* t = scene.Create("text");
      t->transform()->SetPosition({x, 1.4f, z});
      auto* tm = t->AddComponent<TextMesh>();
      tm->text = i == 3 ? "40%" : "SPEED UP";
      tm->characterSize = 1.1f;
    }
    if (i == 5) Sprite3D(scene, "star", art.Find("Star2"), {x, 1.3f, z}, SpriteOrientation::Billboard, 5);
  }
  // The tile just landed on flashes; sparks fly from it.
  GameObject* fx = Sprite3D(scene, "flash", theme.effect, {0, 0.02f, ballZ}, SpriteOrientation::Floor, 2);
  // Additive blending brightens the tile underneath instead of covering it.
  fx->GetComponent<SpriteRenderer>()->blendMode = BlendMode::Additive;
  fx->transform()->SetLocalScale({1.25f, 1.25f, 1});
  GameObject* sparks = scene.Create("sparks");
  sparks->transform()->SetPosition({0, 0.2f, ballZ});
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->sprite = art.Find("Spark");
  ps->sortingOrder = 6;
  // No game loop runs here, so the burst is emitted and then moved on by 0.12 seconds by hand.
  // Emitting has to come first, or these 20 sparks would not exist yet when time advances.
  ps->Emit(20);
  ps->Simulate(0.12f);

  // Hangs 3.2 units past the first tile, with the next one 9 units away, so the ball is seen in
  // mid-hop. The glow shares its position and sorts one step behind.
  Sprite3D(scene, "ball", art.Find("Ball"), {0, 2.2f, ballZ + 3.2f}, SpriteOrientation::Billboard, 10);
  Sprite3D(scene, "ballGlow", art.Find("Glow"), {0, 2.2f, ballZ + 3.2f}, SpriteOrientation::Billboard, 9,
           {1, 0.7f, 1, 0.5f}, {2.2f, 2.2f});
}

// Positions are fixed numbers in a 720 by 1280 layout, given as x, y, width, height. The hint
// panel is centred this way: (720 - 500) / 2 = 110.
void DrawGameHud(Renderer& r, const tovo::ArtBook& art) {
  r.DrawText("128", 0, 70, 720, 140, 120, kInk, TextAlign::Center, true);
  r.DrawScreenSprite(art.Find("Star-yellow").get(), 262, 215, 56, 56, kInk);
  r.DrawScreenSprite(art.Find("Star-yellow").get(), 332, 205, 56, 56, kInk);
  r.DrawScreenSprite(art.Find("Star-black").get(), 402, 215, 56, 56, kInk);
  r.DrawScreenSprite(art.Find("Panel").get(), 110, 1110, 500, 90, {1, 1, 1, 0.92f});
  r.DrawText("Drag to steer the ball", 110, 1110, 500, 90, 34, kInk, TextAlign::Center, true);
}

// Draws from back to front: the translucent rectangle first dims the road already rendered, and
// later calls land on top of earlier ones.
void DrawMenu(Renderer& r, const tovo::ArtBook& art) {
  r.DrawScreenRect(0, 0, 720, 1280, {0.03f, 0.0f, 0.08f, 0.55f});
  // Header bar: coins, gift, settings.
  r.DrawScreenSprite(art.Find("Button_Pill").get(), 24, 40, 250, 84, kInk);
  r.DrawScreenSprite(art.Find("Coin").get(), 36, 50, 64, 64, kInk);
  r.DrawText("1,250", 100, 40, 160, 84, 40, kInk, TextAlign::Center, true);
  r.DrawScreenSprite(art.Find("Button_Round").get(), 500, 36, 92, 92, kInk);
  r.DrawScreenSprite(art.Find("Gift").get(), 516, 50, 60, 60, kInk);
  r.DrawScreenSprite(art.Find("Button_Round").get(), 604, 36, 92, 92, kInk);
  r.DrawScreenSprite(art.Find("Gear").get(), 622, 52, 56, 56, kInk);

  const char* frames[] = {"Khung_Purple", "Khung_Blue", "Khung_Green", "Khung_Orange", "Khung_Blue"};
  const char* titles[] = {"Midnight Drive", "Ocean Lights", "Forest Run", "Golden Hour", "Play My Song"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 136 tall and 150 apart, which leaves gaps of 14. The last one starts at 780 and
    // ends at 916, just above the prompt panel at 930.
    float y = 180 + i * 150.0f;
    r.DrawScreenSprite(art.Find(frames[i]).get(), 40, y, 640, 136, kInk);
    if (i == 4) {
      r.DrawScreenSprite(art.Find("Language Item").get(), 70, y + 26, 84, 84, kInk);
    } else {
      r.DrawScreenSprite(art.Find("Disc").get(), 62, y + 16, 104, 104, kInk, i * 30.0f);
    }
    r.DrawText(titles[i], 185, y + 22, 330, 50, 36, kInk, TextAlign::Left, true);
    // Song rows 0 to 3 show 3, 2, 1 and 3 yellow stars, the rest black, so each of these ratings
    // can be seen. Row 4 is no listed song and gets none.
    for (int s = 0; s < 3 && i < 4; ++s)
      r.DrawScreenSprite(art.Find(s < 3 - i % 3 ? "Star-yellow" : "Star-black").get(), 185 + s * 44.0f, y + 80, 38,
                         38, kInk);
    // Shows each kind of button once or more: watch a video on row 1, a diamond price on row 2,
    // plain play on the others.
    if (i == 1) {
      r.DrawScreenSprite(art.Find("Button_Pill_Green").get(), 520, y + 36, 140, 64, kInk);
      r.DrawScreenSprite(art.Find("video").get(), 548, y + 46, 44, 44, kInk);
      r.DrawText("FREE", 580, y + 36, 80, 64, 26, kInk, TextAlign::Center, true);
    } else if (i == 2) {
      r.DrawScreenSprite(art.Find("Button_Pill").get(), 520, y + 36, 140, 64, kInk);
      r.DrawScreenSprite(art.Find("Diamond").get(), 536, y + 48, 40, 40, kInk);
      r.DrawText("200", 576, y + 36, 76, 64, 28, kInk, TextAlign::Center, true);
    } else {
      r.DrawScreenSprite(art.Find("Button_Round").get(), 570, y + 28, 82, 82, kInk);
      r.DrawScreenSprite(art.Find("Play").get(), 590, y + 48, 44, 44, kInk);
    }
  }
  // A continue prompt with its countdown ring.
  r.DrawScreenSprite(art.Find("Panel").get(), 150, 930, 420, 300, kInk);
  r.DrawText("Continue?", 150, 950, 420, 60, 44, kInk, TextAlign::Center, true);
  r.DrawScreenSprite(art.Find("Ring").get(), 300, 1020, 120, 120, {1, 1, 1, 0.18f});
  // The same ring again over its faint copy, but filled only to 0.65, so the faint part shows the
  // time already gone. The 0 and the centre point are there to reach the fill arguments.
  r.DrawScreenSprite(art.Find("Ring").get(), 300, 1020, 120, 120, {1.0f, 0.4f, 0.7f, 1}, 0, {0.5f, 0.5f},
                     FillMethod::Radial360, 0.65f);
  r.DrawText("3", 300, 1020, 120, 120, 60, kInk, TextAlign::Center, true);
  r.DrawScreenSprite(art.Find("Close").get(), 515, 940, 44, 44, {1, 1, 1, 0.8f});
}

void DrawSettings(Renderer& r, const tovo::ArtBook& art) {
  r.DrawScreenRect(0, 0, 720, 1280, {0.03f, 0.0f, 0.08f, 0.6f});
  r.DrawScreenSprite(art.Find("Panel").get(), 30, 120, 660, 1040, kInk);
  r.DrawText("SETTINGS", 30, 150, 660, 80, 52, kInk, TextAlign::Center, true);
  r.DrawScreenSprite(art.Find("Button_Round").get(), 600, 100, 96, 96, kInk);
  r.DrawScreenSprite(art.Find("Close").get(), 620, 118, 56, 56, kInk);
  // The three arrays are read with one index, so a new row needs an entry in each and a higher
  // loop bound. Empty values belong to rows that are plain actions.
  const char* rows[] = {"Language", "Music", "Sound", "Rate", "Share"};
  const char* labels[] = {"LANGUAGE", "MUSIC", "SOUND", "RATE US", "SHARE"};
  const char* values[] = {"English", "On", "Off", "", ""};
  for (int i = 0; i < 5; ++i) {
    float y = 260 + i * 134.0f;
    r.DrawScreenSprite(art.Find(rows[i]).get(), 60, y, 600, 120, kInk);
    r.DrawText(labels[i], 190, y, 260, 120, 36, kInk, TextAlign::Left, true);
    r.DrawText(values[i], 420, y, 210, 120, 32, {1, 1, 1, 0.85f}, TextAlign::Right, false);
  }
  for (int i = 0; i < 3; ++i) {
    // Cards 180 wide at x 75, 270 and 465 end at 645, which centres the group in the panel.
    float x = 75 + i * 195.0f;
    r.DrawScreenSprite(art.Find(i == 1 ? "Purple" : "Blue").get(), x, 950, 180, 190, kInk);
    r.DrawScreenSprite(art.Find(i == 2 ? "Diamond" : "Coin").get(), x + 50, 975, 80, 80, kInk);
    r.DrawText(i == 0 ? "+50" : i == 1 ? "+100" : "x2", x, 1065, 180, 50, 34, kInk, TextAlign::Center, true);
  }
}

// Lays sprites out in rows from left to right, each row as tall as its tallest sprite, then the
// themes below. Its opaque background means it needs no world behind it.
void DrawSheet(Renderer& r, const tovo::ArtBook& art) {
  r.DrawScreenRect(0, 0, 720, 1280, {0.1f, 0.09f, 0.14f, 1});
  float x = 10, y = 10, rowH = 0;
  for (const auto& s : art.sprites()) {
    float w = static_cast<float>(s->width), h = static_cast<float>(s->height);
    // Shrinks a sprite to fit 170 by 100 but never enlarges it: 512 by 512 gets a factor of about
    // 0.195 and ends up 100 by 100.
    float k = std::min(1.0f, std::min(170.0f / w, 100.0f / h));
    w *= k;
    h *= k;
    if (x + w > 710) {
      x = 10;
      // The extra 24 leaves room for the 20-high name under each sprite.
      y += rowH + 24;
      rowH = 0;
    }
    r.DrawScreenSprite(s.get(), x, y, w, h, kInk);
    r.DrawText(s->name, x, y + h, w, 20, 15, {1, 1, 1, 0.7f});
    x += w + 10;
    rowH = std::max(rowH, h);
  }
  y += rowH + 30;
  x = 10;
  for (const auto& t : art.themes()) {
    r.DrawScreenSprite(t.background.get(), x, y, 68, 120, kInk);
    // Tile, outline and flash as the road uses them, the outline again drawn over the tile.
    r.DrawScreenSprite(t.blog.get(), x + 70, y, 60, 60, kInk);
    r.DrawScreenSprite(t.stroke.get(), x + 70, y, 60, 60, kInk);
    r.DrawScreenSprite(t.effect.get(), x + 70, y + 60, 60, 60, kInk);
    x += 140;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    if (s == "--scene" && i + 1 < argc) {
      a.scene = argv[++i];
    } else if (s == "--theme" && i + 1 < argc) {
      a.theme = std::atoi(argv[++i]);
    } else if (s == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &a.width, &a.height);
    } else {
      a.out = s;
    }
  }
  if (a.out.empty()) {
    std::fprintf(stderr, "usage: tovo-artview OUT.png [--scene game|menu|settings|sheet] [--theme N] [--size WxH]\n");
    return 2;
  }
  Window::Options opts;
  opts.headless = true;
  opts.width = a.width;
  opts.height = a.height;
  Window window(opts);
  if (!window.ok()) return 1;
  Renderer& r = *window.renderer();
  Engine engine;
  tovo::ArtBook art;
  art.Build(r);
  // Numbers past the last theme wrap round: with 5 themes, 7 would pick index 2.
  const auto& theme = art.themes()[static_cast<size_t>(a.theme) % art.themes().size()];

  // Built for every scene, but the sheet never renders it; the menu and settings use it as their
  // dimmed background.
  BuildRoad(engine.scene(), art, theme, 0);
  r.BeginFrame({0.02f, 0.01f, 0.05f, 1});
  if (a.scene == "sheet") {
    DrawSheet(r, art);
  } else {
    WorldRenderer::Render(r);
    if (a.scene == "menu") {
      DrawMenu(r, art);
    } else if (a.scene == "settings") {
      DrawSettings(r, art);
    } else {
      // Also reached by a scene name that matches none of the others.
      DrawGameHud(r, art);
    }
  }
  r.EndFrame();
  RenderStats st = r.lastFrameStats();
  Log::Format("Frame: {} triangles in {} batches, {} texts rasterised", st.triangles, st.batches, st.textRenders);
  bool ok = r.SaveScreenshot(a.out);
  // Locals are destroyed in reverse order, so `art` goes before `engine`. Emptying the scene here
  // keeps game objects from outliving the art they were built from.
  engine.scene().DestroyAll();
  return ok ? 0 : 1;
}
