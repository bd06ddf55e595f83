/*
 * Assembles the whole playfield in code: objects, components and drawing order, with no per-frame
 * logic of its own. The Build overloads that take an art book turn it into a plain set of sprites
 * and end in the one that takes a scene. That one creates the tree under an inactive root, links
 * the components by raw pointers, then switches the root on. Tiles, texts and stars are not
 * created there: the spawner receives templates, closures that call the helper functions below
 * whenever a copy is wanted. The scene must therefore outlive the spawner, and new parts belong
 * before the root is switched on.
 */
#include "gameplay/GameplayScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gameplay/AutoplayDriver.h"
#include "gameplay/art/ArtBook.h"
#include "gameplay/CameraFollower.h"
#include "gameplay/GameCore.h"
#include "gameplay/KeyboardSteering.h"
#include "gameplay/PlaneManager.h"
#include "gameplay/PlaneScript.h"
#include "gameplay/PlaneTextScript.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteHelper.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/TouchPanelEventScript.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Tween.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace tovo {

using engine::Color;
using engine::GameObject;
using engine::SpriteOrientation;
using engine::SpriteRenderer;
using engine::Vector2;
using engine::Vector3;

namespace {

// Distance between lane centres. A tile picture is 2.4 wide, so pictures in neighbouring lanes
// stay 0.35 apart.
constexpr float kLaneWidth = 2.75f;

// Where the camera sits relative to the ball at the start of a run.
constexpr Vector3 kCameraAt{0.0f, 13.0f, -20.0f};
// Degrees the camera looks down. The backdrop's size and height are computed from this and the
// field of view, so changing either moves the backdrop along with it.
constexpr float kCameraPitch = 16.0f;
constexpr float kCameraFov = 48.0f;
// Must stay below the camera's far clip distance of 1000, or the backdrop is cut away.
constexpr float kBackgroundDepth = 400.0f;
// Where the theme backgrounds paint their horizon, from the top of the picture.
constexpr float kBackdropHorizon = 0.34f;

// Draw order, back to front.
enum Order : int {
  kBackground = -100,
  kRoad = -50,
  // Decoys sort under real tile bodies, so where the two share a lane the real tile covers the
  // decoy.
  kFake = 0,
  kBody = 1,
  kStroke = 2,
  kFlash = 3,
  kOverley = 4,
  kShadow = 5,
  kStar = 6,
  kText = 7,
  kSparks = 8,
  // The halo is a child of the ball's picture but sorts beneath it, so it shows around the ball
  // and not over it.
  kBallGlow = 9,
  kBall = 10,
};

// Tweens alive at once at the densest play: landed tiles lingering with their flash, dip
// and text, plus a theme change cross-fading every tile near the ball.
constexpr int kTweenReserve = 512;

constexpr float kTileSprite = 2.4f;  // a theme's tile pictures, glow margin included
constexpr float kBallSize = 1.45f;

// A null sprite is accepted: the themed layers and the tile flash start without a picture, and
// missing art arrives here as null too.
SpriteRenderer* AddSprite(GameObject* go, engine::SpritePtr sprite, SpriteOrientation orientation, int order,
                          Vector2 size = {0, 0}, Color color = Color::White()) {
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->orientation = orientation;
  r->sortingOrder = order;
  r->size = size;
  r->color = color;
  return r;
}

// A themed picture that cross-fades between two layers lying on the floor.
SpriteHelper* ThemedFloor(engine::Scene& scene, GameObject* parent, const char* name, CatalogyType kind, int order,
                          Color tint = Color::White(), Vector2 size = {kTileSprite, kTileSprite}) {
  // The first layer starts opaque and the second fully transparent, ready for a fade from one to
  // the other. The tint's own alpha is overwritten in both, so passing a translucent tint has no
  // effect.
  GameObject* go = scene.Create(name, parent);
  auto* helper = go->AddComponent<SpriteHelper>();
  helper->catalogyType = static_cast<int>(kind);
  for (int i = 0; i < 2; ++i) {
    GameObject* layer = scene.Create(i == 0 ? "LayerA" : "LayerB", go);
    Color c = tint;
    c.a = i == 0 ? 1.0f : 0.0f;
    helper->spriteRenderers.push_back(AddSprite(layer, nullptr, SpriteOrientation::Floor, order, size, c));
  }
  return helper;
}

// Builds one tile. Outline, flash and glow hang from Body, which is also the zoom transform, so
// they scale together with the tile. The decoys hang from the root instead and keep their size and
// place whatever happens to Body.
GameObject* BuildTile(engine::Scene& scene, engine::Transform* parent, const GameplayScene::Art& art) {
  GameObject* root = scene.Create("Plane", parent ? parent->gameObject() : nullptr);
  GameObject* body = scene.Create("Body", root);
  SpriteHelper* displayer = ThemedFloor(scene, body, "Displayer", CatalogyType::BLOG, kBody);
  SpriteHelper* stroker = ThemedFloor(scene, body, "Stroker", CatalogyType::STROKE, kStroke);

  GameObject* flash = scene.Create("Flash", body);
  // Small lifts keep the flat pictures from sharing one plane: decoys at -0.01, the body at 0, the
  // flash at 0.03 and the glow at 0.04.
  flash->transform()->SetLocalPosition({0, 0.03f, 0});
  const Vector2 flashSize{kTileSprite * 1.1f, kTileSprite * 1.1f};
  SpriteRenderer* flashSprite = AddSprite(flash, nullptr, SpriteOrientation::Floor, kFlash, flashSize);
  flashSprite->blendMode = engine::BlendMode::Additive;
  // Invisible until its alpha is raised; the object itself stays active.
  flashSprite->color.a = 0.0f;

  GameObject* overley = scene.Create("Overley", body);
  overley->transform()->SetLocalPosition({0, 0.04f, 0});
  SpriteRenderer* glow = AddSprite(overley, art.glow, SpriteOrientation::Floor, kOverley, {3.0f, 3.0f},
                                   {1.0f, 1.0f, 1.0f, 0.45f});
  glow->blendMode = engine::BlendMode::Additive;
  overley->SetActive(false);

  auto* plane = root->AddComponent<PlaneScript>();
  plane->zoomTransform = body;
  plane->displayer = displayer;
  plane->stroker = stroker;
  plane->efxTransform = flash;
  plane->exfSprite = flashSprite;
  plane->overley = overley;
  plane->overleyTransform = overley;
  for (int lane = 1; lane <= 3; ++lane) {
    // Decoys wear the tile's body without its outline, a little darker.
    const std::string name = "Fake" + std::to_string(lane);
    SpriteHelper* fake = ThemedFloor(scene, root, name.c_str(), CatalogyType::BLOG, kFake, {0.78f, 0.78f, 0.85f, 1});
    // Lanes 1, 2 and 3 land at x = -2.75, 0 and 2.75 relative to the tile's root, so these offsets
    // are true lane positions only while the root itself stays on the middle lane.
    fake->gameObject()->transform()->SetLocalPosition({static_cast<float>(lane - 2) * kLaneWidth, -0.01f, 0});
    fake->gameObject()->SetActive(false);
    // Stored in lane order, so lane n is at index n - 1.
    plane->fakes.push_back(fake);
  }
  return root;
}

// The script sits on the root and the visible label on a child 1.9 above it, so placing the root
// at a tile's position leaves the text floating over the tile.
GameObject* BuildText(engine::Scene& scene, engine::Transform* parent) {
  GameObject* root = scene.Create("PlaneText", parent ? parent->gameObject() : nullptr);
  GameObject* label = scene.Create("Label", root);
  label->transform()->SetLocalPosition({0, 1.9f, 0});
  auto* text = label->AddComponent<engine::TextMesh>();
  text->characterSize = 1.0f;
  text->bold = PlaneTextScript::kBold;
  text->color = {1.0f, 1.0f, 1.0f, 0.95f};
  text->sortingOrder = kText;
  auto* script = root->AddComponent<PlaneTextScript>();
  script->percentTxt = text;
  return root;
}

// The number only goes into the object's name; what tells the three stars apart on screen is the
// sprite passed in.
GameObject* BuildStar(engine::Scene& scene, engine::Transform* parent, engine::SpritePtr sprite, int n) {
  GameObject* root = scene.Create("PlaneStar" + std::to_string(n), parent ? parent->gameObject() : nullptr);
  GameObject* picture = scene.Create("Picture", root);
  picture->transform()->SetLocalPosition({0, 1.4f, 0});
  AddSprite(picture, std::move(sprite), SpriteOrientation::Billboard, kStar);
  return root;
}

engine::ParticleSystem* Sparks(engine::Scene& scene, GameObject* parent, const char* name, engine::SpritePtr sprite,
                               Color from, Color to) {
  GameObject* go = scene.Create(name, parent);
  go->transform()->SetLocalPosition({0, 0.15f, 0});
  auto* ps = go->AddComponent<engine::ParticleSystem>(128);
  ps->sprite = std::move(sprite);
  ps->colorMin = from;
  ps->colorMax = to;
  ps->sortingOrder = kSparks;
  return ps;
}

// The tween library keeps finished tweens' slots for reuse; making that many slots now
// keeps the first busy moments of play from growing its storage.
void ReserveTweens(int count) {
  // Without a running engine there is nothing to reserve in, so a bare scene can still be built.
  if (!engine::Engine::HasCurrent()) return;
  std::vector<engine::Tween> made;
  made.reserve(static_cast<size_t>(count));
  // All the tweens must be alive together before the first is killed. Killing each one right after
  // making it would let the next reuse its slot, and one slot would be reserved instead of 512.
  for (int i = 0; i < count; ++i) made.push_back(engine::Tweens::DelayedCall(1.0f, [] {}, true));
  for (engine::Tween& t : made) t.Kill();
}

}  // namespace

GameplayScene::Art GameplayScene::Art::From(const ArtBook& book) {
  Art a;
  a.ball = book.Find("Ball");
  a.glow = book.Find("Glow");
  a.spark = book.Find("Spark");
  a.road = book.Find("Road");
  a.star1 = book.Find("Star1");
  a.star2 = book.Find("Star2");
  a.star3 = book.Find("Star3");
  return a;
}

// Looks the pictures up once, at the call, so the sprite manager must already be able to supply
// them; a later change there does not reach the returned copy.
GameplayScene::Art GameplayScene::Art::FromSpriteManager() {
  Art a;
  a.ball = SpriteManager::GetSprite("Ball");
  a.glow = SpriteManager::GetSprite("Glow");
  a.spark = SpriteManager::GetSprite("Spark");
  a.road = SpriteManager::GetSprite("Road");
  a.star1 = SpriteManager::GetSprite("Star1");
  a.star2 = SpriteManager::GetSprite("Star2");
  a.star3 = SpriteManager::GetSprite("Star3");
  return a;
}

GameplayScene GameplayScene::Build(engine::Engine& engine, const ArtBook& book) {
  return Build(engine.scene(), Art::From(book), Options{});
}

GameplayScene GameplayScene::Build(engine::Engine& engine, const ArtBook& book, const Options& options) {
  return Build(engine.scene(), Art::From(book), options);
}

// The result holds plain pointers to objects that belong to the scene; copying or dropping it
// affects nothing in the scene. The keyboard and autoplay pointers stay null when their options
// are off.
GameplayScene GameplayScene::Build(engine::Scene& scene, const Art& art, const Options& options) {
  GameplayScene g;
  // Everything is wired before any of it wakes up.
  g.root = scene.Create("Gameplay");
  g.root->SetActive(false);

  // Camera rig, off until a run is armed.
  GameObject* cameraRig = scene.Create("GameCamera", g.root);
  cameraRig->transform()->SetPosition(kCameraAt);
  cameraRig->transform()->SetLocalEulerAngles({kCameraPitch, 0, 0});
  g.camera = cameraRig->AddComponent<engine::Camera>();
  g.camera->fieldOfView = kCameraFov;
  g.camera->farClipPlane = 1000.0f;
  g.camera->backgroundColor = {0.02f, 0.01f, 0.05f, 1};
  cameraRig->SetActive(false);

  // The theme's backdrop fills the view far ahead and travels with the camera. Its painted
  // horizon is laid on the world's, so the road runs into the painted ground's distance.
  {
    // Half the view's height at distance 1, about 0.445 for 48 degrees.
    const float halfView = std::tan(kCameraFov * 0.5f * engine::kDeg2Rad);
    // How far above the view's centre the world's horizon appears at distance 1, about 0.287,
    // because the camera looks down by 16 degrees.
    const float horizon = std::tan(kCameraPitch * engine::kDeg2Rad);
    const float d = kBackgroundDepth;
    // The height must satisfy three needs: reach the view's bottom edge from the horizon line,
    // reach its top edge, and be no smaller than the view. With these settings they give about
    // 1.109, 0.466 and 0.890, so the bottom edge decides: 1.02 * 400 * 1.109 is about 452.5, the
    // 2% being spare margin.
    const float h = 1.02f * d *
                    std::max({(horizon + halfView) / (1.0f - kBackdropHorizon),
                              (halfView - horizon) / kBackdropHorizon, 2.0f * halfView});
    const Vector2 size{h * 720.0f / 1280.0f, h};
    GameObject* bg = scene.Create("Background", cameraRig);
    // The painted horizon lies 0.16 of the height above the picture's centre, so the centre goes
    // that much below the world's horizon: 114.7 - 0.16 * 452.5 is about 42.3.
    bg->transform()->SetLocalPosition({0, d * horizon - (0.5f - kBackdropHorizon) * h, d});
    g.background = bg->AddComponent<SpriteHelper>();
    g.background->catalogyType = static_cast<int>(CatalogyType::BACKGROUND);
    for (int i = 0; i < 2; ++i) {
      GameObject* layer = scene.Create(i == 0 ? "LayerA" : "LayerB", bg);
      g.background->spriteRenderers.push_back(AddSprite(layer, nullptr, SpriteOrientation::Billboard, kBackground, size,
                                                        {1, 1, 1, i == 0 ? 1.0f : 0.0f}));
    }
  }

  GameObject* road = scene.Create("Road", g.root);
  // Slightly below the decoys at -0.01, so the road shares no plane with any tile part.
  road->transform()->SetPosition({0, -0.06f, 60.0f});
  road->transform()->SetLocalScale({1, 7.0f, 1});
  AddSprite(road, art.road, SpriteOrientation::Floor, kRoad, {0, 0}, {0.75f, 0.8f, 1.0f, 0.85f});

  // The touch panel and the keys update before the ball, so a first touch starts the
  // hop clock in the same frame as the song, as a finger's press routed before all
  // updates does.
  GameObject* panel = scene.Create("TouchPanel", g.root);
  g.touchPanel = panel->AddComponent<TouchPanelEventScript>();
  if (options.keyboard) g.keyboard = panel->AddComponent<KeyboardSteering>();

  // The ball: a rig moving forward, the visible ball hopping and steering inside it.
  GameObject* rig = scene.Create("Player", g.root);
  GameObject* character = scene.Create("Character", rig);
  {
    GameObject* picture = scene.Create("Ball", character);
    // Raised by half its size, 0.725, so the character's origin is at the ball's lowest point and
    // height 0 means touching the floor.
    picture->transform()->SetLocalPosition({0, kBallSize * 0.5f, 0});
    AddSprite(picture, art.ball, SpriteOrientation::Billboard, kBall, {kBallSize, kBallSize});
    GameObject* halo = scene.Create("Halo", picture);
    const Vector2 haloSize{kBallSize * 2.6f, kBallSize * 2.6f};
    SpriteRenderer* h =
        AddSprite(halo, art.glow, SpriteOrientation::Billboard, kBallGlow, haloSize, {1.0f, 0.6f, 1.0f, 0.55f});
    h->blendMode = engine::BlendMode::Additive;
  }
  // A child of the rig and not of the character, so the shadow stays on the floor while the ball
  // hops.
  GameObject* shadowObject = scene.Create("Shadow", rig);
  shadowObject->transform()->SetLocalPosition({0, 0.05f, 0});
  SpriteRenderer* shadow = AddSprite(shadowObject, art.glow, SpriteOrientation::Floor, kShadow, {1.9f, 1.9f},
                                     {0.0f, 0.0f, 0.05f, 0.55f});
  g.player = rig->AddComponent<PlayerManager>();
  g.player->character = character;
  g.player->cameraTouch = g.camera;
  g.player->shadow = shadow;
  g.player->fireParticle =
      Sparks(scene, character, "FireParticle", art.spark, {1.0f, 0.55f, 0.2f, 1}, {1.0f, 0.95f, 0.7f, 1});
  // The sparks use the spark picture, but only when the first star picture exists; without star
  // art this emitter has no picture.
  g.player->starParticle = Sparks(scene, character, "StarParticle", art.star1 ? art.spark : nullptr,
                                  {1.0f, 0.85f, 0.2f, 1}, {1.0f, 1.0f, 0.8f, 1});
  g.player->starParticle->startSize = 0.6f;
  g.player->starParticle->speedMax = 8.0f;

  g.touchPanel->player = g.player;
  if (g.keyboard) g.keyboard->player = g.player;

  g.follower = cameraRig->AddComponent<CameraFollower>();
  // The follower sits on the camera rig, which is still inactive, so it starts working only once
  // the rig is switched on.
  g.follower->cam = cameraRig;
  g.follower->road = road;
  g.follower->target = character;

  GameObject* planeObject = scene.Create("PlaneManager", g.root);
  g.plane = planeObject->AddComponent<PlaneManager>();
  engine::Scene* s = &scene;
  // The art is captured by value because the caller may have passed a temporary, as the art book
  // overloads do, and this closure runs long after it is gone. The scene is captured by pointer
  // and has to stay alive.
  g.plane->planeTemplate = engine::Prefab([s, art](engine::Transform* p) { return BuildTile(*s, p, art); });
  g.plane->planeTextTemplate = engine::Prefab([s](engine::Transform* p) { return BuildText(*s, p); });
  g.plane->planeStar1Template =
      engine::Prefab([s, art](engine::Transform* p) { return BuildStar(*s, p, art.star1, 1); });
  g.plane->planeStar2Template =
      engine::Prefab([s, art](engine::Transform* p) { return BuildStar(*s, p, art.star2, 2); });
  g.plane->planeStar3Template =
      engine::Prefab([s, art](engine::Transform* p) { return BuildStar(*s, p, art.star3, 3); });
  g.plane->spawnTime = kSpawnTime;
  g.plane->numOfPlane = kNumOfPlane;
  g.plane->planePoolSize = kPlanePool;
  g.plane->textPoolSize = kTextPool;
  g.plane->starPoolSize = kStarPool;

  GameObject* music = scene.Create("SpectrumHelper", g.root);
  g.spectrum =
      options.mixer ? music->AddComponent<SpectrumHelper>(*options.mixer) : music->AddComponent<SpectrumHelper>();

  GameObject* coreObject = scene.Create("GameCore", g.root);
  g.gameCore = coreObject->AddComponent<GameCore>();
  g.gameCore->background = g.background;
  g.gameCore->player = g.player;
  g.gameCore->plane = g.plane;
  // The rig object is handed over, not its Camera component, since switching the object on also
  // brings the follower and the backdrop to life.
  g.gameCore->gameCamera = cameraRig;

  // The driver decides after the camera has followed the ball (see AutoplayDriver).
  if (options.autoplay) {
    g.autoplay = panel->AddComponent<AutoplayDriver>();
    g.autoplay->player = g.player;
    g.autoplay->missAfter = options.autoplayMissAfter;
  }

  // Must follow all the wiring above. The camera rig keeps its own inactive flag, so it stays off
  // even though its parent is now on.
  g.root->SetActive(true);
  ReserveTweens(kTweenReserve);
  return g;
}

}  // namespace tovo
