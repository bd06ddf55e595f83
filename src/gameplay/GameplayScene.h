#pragma once

#include "platform/render/Sprite.h"

namespace engine {
class AudioMixer;
class Camera;
class Engine;
class GameObject;
class Scene;
}  // namespace engine

namespace tovo {

class ArtBook;
class AutoplayDriver;
class CameraFollower;
class GameCore;
class KeyboardSteering;
class PlaneManager;
class PlayerManager;
class SpectrumHelper;
class SpriteHelper;
class TouchPanelEventScript;

// Builds the gameplay part of the game scene: the camera rig with its follower and the
// themed background, the road, the ball with its shadow and spark emitters, the tile,
// text and star templates and their spawner, the song player, the game controller and
// the touch panel (with keyboard play and, when asked, the autoplay driver), all wired.
// Themes come from the scene's SpriteManager, which must exist before the first run.
class GameplayScene {
 public:
  // The world pictures; any of them may be missing (nothing is drawn for it).
  struct Art {
    engine::SpritePtr ball, glow, spark, road, star1, star2, star3;
    // By name ("Ball", "Glow", "Spark", "Road", "Star1".."Star3").
    static Art From(const ArtBook& book);
    static Art FromSpriteManager();
  };

  struct Options {
    engine::AudioMixer* mixer = nullptr;  // the song player's mixer; the process-wide one when null
    bool keyboard = true;
    bool autoplay = false;
    int autoplayMissAfter = -1;  // see AutoplayDriver::missAfter
  };

  // Scene values chosen for the spawner: it spawns faster than the densest level can
  // be landed on (hops 0.2 s apart at the fifth loop's speed 1.4 come every 0.143 s;
  // one spawn per 0.05 s, or per frame below 20 frames a second, always leads), and
  // keeps eight tiles out ahead of the ball.
  static constexpr float kSpawnTime = 0.05f;
  static constexpr int kNumOfPlane = 7;
  // Enough copies that the densest level never grows a pool during play: the tiles
  // ahead plus those lingering 3.5 s after their landing.
  static constexpr int kPlanePool = 40;
  static constexpr int kTextPool = 8;
  static constexpr int kStarPool = 2;

  engine::GameObject* root = nullptr;
  GameCore* gameCore = nullptr;
  PlayerManager* player = nullptr;
  PlaneManager* plane = nullptr;
  SpectrumHelper* spectrum = nullptr;
  CameraFollower* follower = nullptr;
  engine::Camera* camera = nullptr;
  SpriteHelper* background = nullptr;
  TouchPanelEventScript* touchPanel = nullptr;
  KeyboardSteering* keyboard = nullptr;
  AutoplayDriver* autoplay = nullptr;

  static GameplayScene Build(engine::Engine& engine, const ArtBook& art);
  static GameplayScene Build(engine::Engine& engine, const ArtBook& art, const Options& options);
  static GameplayScene Build(engine::Scene& scene, const Art& art, const Options& options);
};

}  // namespace tovo
