/*
 * Exercises the world-drawing components without a window: draw order, sprite geometry and
 * particles, and separately the reading of window arguments. The fixture puts a camera in the
 * engine's scene; a test adds objects and calls WorldRenderer::Render, which finds the drawables
 * itself. Results come back as names written through g_drawn or as quads kept by the recording
 * renderer. Quads pile up over calls, so a test that counts them renders once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldDrawable.h"
#include "platform/render/WorldRenderer.h"

using namespace engine;

namespace {

// Points at the running fixture's list from SetUp to TearDown. Marker writes through it unchecked,
// so markers may be drawn only in between.
std::vector<std::string>* g_drawn = nullptr;

class Marker : public WorldDrawable {
 public:
  void Draw(Renderer&, const CameraBasis&) override { g_drawn->push_back(gameObject()->name()); }
};

// Keeps the corners each world quad was asked for.
class RecordingRenderer : public Renderer {
 public:
  int canvasWidth() const override { return 720; }
  int canvasHeight() const override { return 1280; }
  // Keeps the image's size but not its pixels, which is enough for working out sprite sizes and
  // texture regions.
  std::shared_ptr<Texture> CreateTexture(const Image& i) override { return std::make_shared<Texture>(i.width(), i.height()); }
  void BeginFrame(Color) override {}
  void EndFrame() override {}
  void SetCamera(const CameraView&) override {}
  // The corners are copied one by one because the array is the caller's and need not outlive the
  // call.
  void DrawWorldQuadRegion(const Sprite&, const Vector3 c[4], Color tint, TextureRegion region, BlendMode) override {
    quads.push_back({{c[0], c[1], c[2], c[3]}, tint, region});
  }
  void DrawScreenSprite(const Sprite*, float, float, float, float, Color, float, Vector2, FillMethod, float) override {}
  void DrawScreenRect(float, float, float, float, Color) override {}
  void DrawText(std::string_view, float, float, float, float, float, Color, TextAlign, bool) override {}
  Vector2 MeasureText(std::string_view, float, bool) override { return {}; }
  bool SaveScreenshot(const std::string&) override { return false; }

  struct Quad {
    std::vector<Vector3> corners;
    Color tint;
    TextureRegion region;
  };
  std::vector<Quad> quads;
};

class WorldComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawn = &drawn;
    // The camera sits 7 up and 8.5 behind the origin, pitched 24 degrees, so a larger z in these
    // tests means farther away.
    GameObject* cam = engine.scene().Create("camera");
    cam->transform()->SetPosition({0, 7, -8.5f});
    cam->transform()->SetLocalEulerAngles({24, 0, 0});
    cam->AddComponent<Camera>();
  }
  void TearDown() override { g_drawn = nullptr; }

  Marker* Mark(const char* name, Vector3 at, int order) {
    GameObject* go = engine.scene().Create(name);
    go->transform()->SetPosition(at);
    auto* m = go->AddComponent<Marker>();
    // Set after the component is added, so the renderer has to go by the value at drawing time.
    m->sortingOrder = order;
    return m;
  }

  Engine engine;
  std::vector<std::string> drawn;
  RecordingRenderer renderer;
};

TEST_F(WorldComponentsTest, DrawsByOrderThenFarthestFirst) {
  Mark("near", {0, 0, 2}, 0);
  Mark("far", {0, 0, 40}, 0);
  Mark("text", {0, 1, 40}, 5);
  Mark("road", {0, 0, 0}, -10);
  Mark("middle", {2.75f, 0, 20}, 0);
  Marker* off = Mark("off", {0, 0, 10}, 0);
  off->gameObject()->SetActive(false);
  // Six markers, one of them inactive, give five draws. Order goes first: "road" at -10 leads
  // although it is near, and "text" at 5 ends although it is as far as "far". Within order 0 the z
  // values run 40, 20, 2.
  EXPECT_EQ(WorldRenderer::Render(renderer), 5);
  EXPECT_EQ(drawn, (std::vector<std::string>{"road", "far", "middle", "near", "text"}));
}

TEST_F(WorldComponentsTest, NothingWithoutACamera) {
  Mark("tile", {0, 0, 9}, 0);
  // The tile stays active, so an empty result can only come from the missing camera.
  Camera::main()->gameObject()->SetActive(false);
  EXPECT_EQ(WorldRenderer::Render(renderer), 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(WorldComponentsTest, FloorSpriteLiesOnTheRoadAtItsSize) {
  GameObject* go = engine.scene().Create("tile");
  go->transform()->SetPosition({2.75f, 0, 9});
  // The 2 × 2 sprite becomes 4 wide and 1 deep: lying on the floor, its height runs along z, so
  // the y scale of 0.5 shortens it there. Hence the corners at 2.75 ± 2 and 9 ± 0.5.
  go->transform()->SetLocalScale({2, 0.5f, 1});
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = renderer.MakeSprite("blog", Image(100, 100), 50);  // 2 × 2 units
  sr->orientation = SpriteOrientation::Floor;
  WorldRenderer::Render(renderer);
  ASSERT_EQ(renderer.quads.size(), 1u);
  const auto& c = renderer.quads[0].corners;
  // Bottom-left of the picture is towards the camera and to the left.
  EXPECT_FLOAT_EQ(c[0].x, 2.75f - 2);
  EXPECT_FLOAT_EQ(c[0].z, 9 - 0.5f);
  EXPECT_FLOAT_EQ(c[2].x, 2.75f + 2);
  EXPECT_FLOAT_EQ(c[2].z, 9 + 0.5f);
  for (const auto& p : c) EXPECT_FLOAT_EQ(p.y, 0);
}

TEST_F(WorldComponentsTest, SlicedSpriteKeepsItsBordersInWorldUnits) {
  GameObject* go = engine.scene().Create("strip");
  go->transform()->SetPosition({0, 0, 10});
  auto* sr = go->AddComponent<SpriteRenderer>();
  // A 20-pixel border at 100 pixels per unit is 0.2 units. It must stay so while the 0.6-unit
  // sprite is stretched to 4 × 1; the three columns and three rows of patches make nine quads.
  sr->sprite = renderer.MakeSprite("frame", Image(60, 60), 100, 20);
  sr->drawMode = SpriteDrawMode::Sliced;
  sr->size = {4, 1};
  WorldRenderer::Render(renderer);
  ASSERT_EQ(renderer.quads.size(), 9u);
  const auto& corner = renderer.quads[0];  // bottom-left patch
  EXPECT_NEAR(corner.corners[1].x - corner.corners[0].x, 0.2f, 1e-5f);
  EXPECT_NEAR(corner.corners[3].y - corner.corners[0].y, 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(corner.region.x, 0);
  // Region rows count from the top of the texture, so the bottom 20 of 60 rows begin at 40.
  EXPECT_FLOAT_EQ(corner.region.y, 40);  // the texture's bottom rows
  EXPECT_FLOAT_EQ(corner.region.width, 20);
}

TEST_F(WorldComponentsTest, BillboardFacesTheCamera) {
  GameObject* go = engine.scene().Create("ball");
  go->transform()->SetPosition({0, 2, 3});
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = renderer.MakeSprite("ball", Image(10, 10), 10);
  sr->orientation = SpriteOrientation::Billboard;
  WorldRenderer::Render(renderer);
  ASSERT_EQ(renderer.quads.size(), 1u);
  CameraBasis cam(Camera::main()->view());
  // Equal depth at all four corners means the quad is parallel to the view plane. With the camera
  // pitched, an upright quad would fail this.
  float depth = cam.ToView(renderer.quads[0].corners[0]).z;
  for (const auto& p : renderer.quads[0].corners) EXPECT_NEAR(cam.ToView(p).z, depth, 1e-4f);
}

TEST_F(WorldComponentsTest, ParticlesBurstFadeAndNeverOutgrowTheirArray) {
  GameObject* go = engine.scene().Create("sparks");
  // The argument is the capacity. Of the 20 particles asked for below, four find no room and are
  // dropped.
  auto* ps = go->AddComponent<ParticleSystem>(16);
  ps->sprite = renderer.MakeSprite("spark", Image(4, 4, Color::White()));
  ps->lifetimeMin = ps->lifetimeMax = 0.5f;
  ps->Emit(20);
  EXPECT_EQ(ps->aliveCount(), 16);
  // Half of the 0.5 second lifetime, so the particles are still drawn but already partly faded.
  ps->Simulate(0.25f);
  WorldRenderer::Render(renderer);
  ASSERT_EQ(renderer.quads.size(), 16u);
  EXPECT_LT(renderer.quads[0].tint.a, 1.0f);
  // The age is now 0.55 seconds, past the lifetime. The three emitted afterwards show that dead
  // particles free their places.
  ps->Simulate(0.3f);
  EXPECT_EQ(ps->aliveCount(), 0);
  ps->Emit(3);
  EXPECT_EQ(ps->aliveCount(), 3);
}

TEST_F(WorldComponentsTest, ParticlesFollowGravity) {
  GameObject* go = engine.scene().Create("sparks");
  go->transform()->SetPosition({0, 5, 0});
  auto* ps = go->AddComponent<ParticleSystem>(8);
  ps->sprite = renderer.MakeSprite("spark", Image(4, 4, Color::White()));
  // With no speed, drag or spread, gravity alone moves the particle, and a lifetime of 5 outlasts
  // the one second simulated.
  ps->speedMin = ps->speedMax = 0;
  ps->drag = 0;
  ps->emitRadius = 0;
  ps->lifetimeMin = ps->lifetimeMax = 5;
  ps->Emit(1);
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
  WorldRenderer::Render(renderer);
  ASSERT_EQ(renderer.quads.size(), 1u);
  // The middle of two opposite corners is the particle's centre, whatever way its quad is turned.
  float y = (renderer.quads[0].corners[0].y + renderer.quads[0].corners[2].y) * 0.5f;
  // The expected height is 5 - 4.9 = 0.1. The tolerance also judges the integration: updating the
  // speed once per 0.1 second step and moving by the new speed would fall 5.39, which is 0.49 too
  // far.
  EXPECT_NEAR(y, 5 - 0.5f * 9.8f * 1.0f, 0.3f);  // about half g t² after one second
}

// A command line, program name first as in main, and the options it must give.
struct ArgsCase {
  std::vector<const char*> argv;
  int width, height;
  bool fullscreen, headless;
};

class WindowArguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(WindowArguments, AreRead) {
  const auto& c = GetParam();
  // The vector has no null after its last entry, unlike a real argv, so the parser has to stop by
  // the count. The case ending in "--windowed" depends on that.
  Window::Options o = Window::ParseArguments(static_cast<int>(c.argv.size()), c.argv.data());
  EXPECT_EQ(o.width, c.width);
  EXPECT_EQ(o.height, c.height);
  EXPECT_EQ(o.fullscreen, c.fullscreen);
  EXPECT_EQ(o.headless, c.headless);
}

// 540 × 960 is the default size, kept when the size after "--windowed" is absent, unreadable or as
// small as 10 × 10. A valid size also takes back an earlier "--fullscreen".
INSTANTIATE_TEST_SUITE_P(
    Options, WindowArguments,
    ::testing::Values(ArgsCase{{"tovo"}, 540, 960, false, false},
                      ArgsCase{{"tovo", "--windowed", "720x1280"}, 720, 1280, false, false},
                      ArgsCase{{"tovo", "--fullscreen", "--windowed", "400x700"}, 400, 700, false, false},
                      ArgsCase{{"tovo", "--windowed", "huge"}, 540, 960, false, false},
                      ArgsCase{{"tovo", "--windowed", "10x10"}, 540, 960, false, false},
                      ArgsCase{{"tovo", "--windowed"}, 540, 960, false, false},
                      ArgsCase{{"tovo", "--fullscreen", "--headless"}, 540, 960, true, true}));

}  // namespace
