/*
 * Shows one record of the level on a reusable tile. Run binds the record and undoes what the
 * copy's last turn left behind, Update slides a moving tile, and Disappear plays the landing and
 * schedules the return to the pool. The record is shared with the spawner and the ball: the tile
 * reports its x through mapState->last and clears the record's callbacks once landed on. Tweens
 * are registered on the tile's own parts, so OnDisable can end them before the copy is used again.
 */
#include "gameplay/PlaneScript.h"

#include <cmath>

#include "gameplay/GameCore.h"
#include "gameplay/PlaneTextScript.h"
#include "gameplay/SpriteHelper.h"
#include "gameplay/SpriteManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Tween.h"
#include "platform/render/SpriteRenderer.h"
#include "ui/UIManager.h"

namespace tovo {

namespace {

constexpr float kBounceX = 3.0f;
constexpr float kFlashFrom = 0.8f, kFlashTo = 1.2f, kFlashGrow = 0.2f;
constexpr float kFlashFadeDelay = 0.2f, kFlashFade = 0.4f;
constexpr float kDipDepth = -0.4f, kDipTime = 0.15f;
constexpr float kLingerDelay = 0.5f;
constexpr float kScoreDelay = 0.2f;

engine::ObjectPool& Pool() { return engine::Engine::Current().pool(); }

void FreshLayers(SpriteHelper* helper) {
  if (!helper) return;
  // A reused copy starts on its first layer, so its next theme change fades again.
  helper->currIndex = 0;
  helper->Init();
}

}  // namespace

// mapState points at the blank record whenever no level record is bound, so methods that read it
// need no null test.
void PlaneScript::Awake() { mapState = &blank_; }

void PlaneScript::OnEnable() {
  // Handles from an earlier turn read as gone once a reset took their copies back, so
  // this never returns a text or star that another tile shows now.
  if (!engine::Engine::HasCurrent()) return;
  Pool().Recycle(percentTxt);
  Pool().Recycle(starGO);
  text_ = nullptr;
}

// Tweens left running would go on changing this copy during its next turn. Dropping the level's
// record here also ends this tile's hold on it.
void PlaneScript::OnDisable() {
  if (engine::Engine::HasCurrent()) StopAnimations();
  mapState = &blank_;
}

void PlaneScript::OnDestroy() {
  if (engine::Engine::HasCurrent()) StopAnimations();
}

void PlaneScript::StopAnimations() {
  if (zoomTransform) engine::Tweens::Kill(zoomTransform->transform());
  if (efxTransform) engine::Tweens::Kill(efxTransform->transform());
  if (exfSprite) engine::Tweens::Kill(exfSprite);
  // Delayed calls made when a part is absent have the script itself as target, so they need this
  // separate kill.
  engine::Tweens::Kill(this);
}

PlaneTextScript* PlaneScript::Text() const { return percentTxt.Valid() ? text_ : nullptr; }

// Keeps a pointer to ms, so the record must stay at its address until the tile is disabled.
void PlaneScript::Run(MapState& ms, engine::PooledRef pt, engine::PooledRef st) {
  mapState = &ms;
  percentTxt = pt;
  starGO = st;
  engine::GameObject* textObject = pt.Get();
  text_ = textObject ? textObject->GetComponent<PlaneTextScript>() : nullptr;

  if (overley) overley->SetActive(false);
  if (efxTransform && exfSprite) exfSprite->color.a = 0.0f;

  FreshLayers(displayer);
  FreshLayers(stroker);

  position = {ms.pointX, 0, 0};
  if (zoomTransform) {
    zoomTransform->transform()->SetLocalPosition(position);
    zoomTransform->transform()->SetLocalScale({1, 1, 1});
  }

  for (size_t i = 0; i < fakes.size(); ++i) {
    SpriteHelper* fake = fakes[i];
    if (!fake) continue;
    // Decoys fill the lanes the real tile does not use: with lane 2, element 1 stays hidden and
    // the other elements show.
    const bool shown = ms.hasFake && static_cast<int>(i) + 1 != ms.lane;
    fake->gameObject()->SetActive(shown);
    if (shown) FreshLayers(fake);
  }

  // A coin toss picks the direction in which a moving tile sets off; a speedMove of 0 leaves it
  // still either way.
  speed = ms.speedMove * (engine::Random::RangeInclusive(0, 1) == 0 ? 1.0f : -1.0f);

  // Read after the body was placed, so the world position includes the lane's x and the text and
  // star start right on the tile.
  const engine::Vector3 body = zoomTransform ? zoomTransform->transform()->position() : transform()->position();
  if (textObject) textObject->transform()->SetPosition(body);
  if (engine::GameObject* star = st.Get()) star->transform()->SetPosition(body);
}

void PlaneScript::Disappear() {
  // The tile landed on last is where a continue would start.
  GameCore::rebornIndex = mapState->index;
  // The point is the run's at once (a run that ends now still counts it); the HUD
  // shows it as the flash finishes.
  if (givesPoint) UIManager::OwePoint();

  if (efxTransform) {
    engine::Transform* efx = efxTransform->transform();
    efx->SetLocalScale({kFlashFrom, kFlashFrom, kFlashFrom});
    auto tween = engine::Tweens::DOScale(efx, kFlashTo, kFlashGrow);
    if (givesPoint) tween.OnComplete([] { UIManager::PayPoint(); });
    if (exfSprite) {
      exfSprite->sprite = SpriteManager::GetCurrentCatalogy().effect;
      exfSprite->color.a = 1.0f;
      engine::SpriteRenderer* flash = exfSprite;
      // The fade waits 0.2 s, as long as the growth takes, and then runs 0.4 s, so the flash is
      // gone 0.6 s after landing.
      engine::Tweens::To([flash] { return flash->color.a; }, [flash](float a) { flash->color.a = a; }, 0.0f,
                         kFlashFade)
          .SetDelay(kFlashFadeDelay)
          .SetTarget(flash);
    }
  } else {
    // Without a flash to time it, the point still comes when it would have.
    if (givesPoint) engine::Tweens::DelayedCall(kScoreDelay, [] { UIManager::PayPoint(); }, false).SetTarget(this);
  }

  if (overley) overley->SetActive(true);

  if (zoomTransform) {
    engine::Transform* body = zoomTransform->transform();
    engine::Tweens::DOLocalMoveY(body, kDipDepth, kDipTime);
    // The rise is delayed by the length of the dip, so the two moves run one after the other and
    // end 0.3 s after landing.
    engine::Tweens::DOLocalMoveY(body, 0.0f, kDipTime).SetDelay(kDipTime);
    engine::PooledRef handle = self;
    // Run already set the scale to 1, so this tween serves as a timer: with timeAlive at 3, the
    // tile is recycled 3.5 s after landing. The handle is captured by value and names this turn of
    // the copy.
    engine::Tweens::DOScale(body, 1.0f, timeAlive).SetDelay(kLingerDelay).OnComplete([handle]() mutable {
      if (engine::Engine::HasCurrent()) engine::Engine::Current().pool().Recycle(handle);
    });
  } else {
    engine::PooledRef handle = self;
    engine::Tweens::DelayedCall(kLingerDelay + timeAlive, [handle]() mutable {
      if (engine::Engine::HasCurrent()) engine::Engine::Current().pool().Recycle(handle);
    }, false).SetTarget(this);
  }

  // The text now times its own return to the pool. Dropping the handle afterwards keeps FollowX
  // and a later OnEnable from touching it, while the star goes back at once.
  if (PlaneTextScript* text = Text()) text->Disappear();
  percentTxt.Reset();
  text_ = nullptr;
  Pool().Recycle(starGO);

  // Clearing last stops a sliding tile from changing the earlier record's positionX while it
  // lingers. The callbacks go too, so this landing can't be played twice.
  mapState->last = nullptr;
  mapState->onPlayerCollider = nullptr;
  mapState->onBGChangeSprite = nullptr;
}

void PlaneScript::ChangeSprite() {
  if (displayer) displayer->ChangeSprite(true);
  if (stroker) stroker->ChangeSprite(true);
  if (!mapState->hasFake) return;
  for (size_t i = 0; i < fakes.size(); ++i) {
    // Uses the same lane test as Run, so decoys that were left hidden are not changed.
    if (fakes[i] && static_cast<int>(i) + 1 != mapState->lane) fakes[i]->ChangeSprite(true);
  }
}

// Copies just the x, leaving the height and depth of the text and star alone. Either one is
// skipped when its handle is no longer valid.
void PlaneScript::FollowX(float x) {
  if (PlaneTextScript* text = Text()) {
    engine::Transform* t = text->transform();
    engine::Vector3 p = t->localPosition();
    t->SetLocalPosition({x, p.y, p.z});
  }
  if (engine::GameObject* star = starGO.Get()) {
    engine::Transform* t = star->transform();
    engine::Vector3 p = t->localPosition();
    t->SetLocalPosition({x, p.y, p.z});
  }
}

void PlaneScript::Update() {
  if (speed == 0.0f || GameCore::GameState() != GameState::Playing || !zoomTransform) return;
  engine::Transform* body = zoomTransform->transform();
  position = body->localPosition();
  position.x += speed * engine::Time::deltaTime();
  body->SetLocalPosition(position);
  if (std::fabs(position.x) > kBounceX) speed = -speed;
  // The previous record carries the x that the ball is tested against when it comes down on this
  // tile, so it has to follow the slide every frame.
  if (mapState->last) mapState->last->positionX = position.x;
  FollowX(position.x);
}

}  // namespace tovo
