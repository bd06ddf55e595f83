/*
 * Checks how the pool hands out, takes back and reuses copies made from prefabs. A prefab wraps a
 * factory function, and the pool tells prefabs apart by address. Copies are spawned under a
 * parent, recycled by template or by handle, and then spawned again to see which object returns.
 * Handles become invalid once their copy goes back, even if the same object is in use again.
 */
#include <gtest/gtest.h>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectPool.h"

using namespace engine;

namespace {

class Counter : public Behaviour {
 public:
  int enables = 0, disables = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

class PoolTest : public ::testing::Test {
 protected:
  Engine engine;
  GameObject* parent = engine.scene().Create("spawner");
  // The factory runs whenever the pool needs another copy, both ahead of time and on demand. It
  // reaches the engine through the captured fixture.
  Prefab tile{[this](Transform* p) {
    GameObject* go = engine.scene().Create("tile");
    go->transform()->SetParent(p);
    go->AddComponent<Counter>();
    return go;
  }};
  Prefab star{[this](Transform* p) {
    GameObject* go = engine.scene().Create("star");
    go->transform()->SetParent(p);
    return go;
  }};
};

TEST_F(PoolTest, SpawnsReadyCopiesAndGrowsWhenAllAreOut) {
  // Two copies are made ahead, so the third Spawn has to create one and the total becomes 3.
  engine.pool().CreatePool(&tile, 2);
  EXPECT_EQ(engine.pool().TotalCount(&tile), 2);
  GameObject* a = engine.pool().Spawn(&tile, parent->transform(), {0, 0, 9});
  GameObject* b = engine.pool().Spawn(&tile, parent->transform(), {0, 0, 18});
  GameObject* c = engine.pool().Spawn(&tile, parent->transform(), {0, 0, 27});
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(engine.pool().TotalCount(&tile), 3);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_FLOAT_EQ(b->transform()->position().z, 18);
  // A count of 1 shows that a copy waiting in the pool got no OnEnable before it was spawned.
  EXPECT_EQ(a->GetComponent<Counter>()->enables, 1);
}

TEST_F(PoolTest, RecycleAllReturnsEveryCopyOfOneTemplateOnly) {
  GameObject* t = engine.pool().Spawn(&tile, parent->transform(), {});
  GameObject* s = engine.pool().Spawn(&star, parent->transform(), {});
  engine.pool().RecycleAll(&tile);
  EXPECT_FALSE(t->activeInHierarchy());
  EXPECT_EQ(t->GetComponent<Counter>()->disables, 1);
  EXPECT_TRUE(s->activeInHierarchy());
  EXPECT_EQ(engine.pool().SpawnedCount(&tile), 0);
  // Getting the same pointer back shows that the copy was deactivated and kept, not destroyed.
  EXPECT_EQ(engine.pool().Spawn(&tile, parent->transform(), {}), t) << "the returned copy is reused";
}

TEST_F(PoolTest, AStaleHandleDoesNotTouchTheCopysNextOwner) {
  // A tile keeps its star by handle; a reset returns every star, and the same copy
  // is handed to another tile before the first tile lets go of its handle.
  PooledRef firstTilesStar = engine.pool().SpawnRef(&star, parent->transform(), {});
  ASSERT_TRUE(firstTilesStar.Valid());
  engine.pool().RecycleAll(&star);
  EXPECT_FALSE(firstTilesStar.Valid());
  PooledRef secondTilesStar = engine.pool().SpawnRef(&star, parent->transform(), {});
  // Both handles name the same object, so comparing pointers could not reveal that the first one
  // is out of date.
  EXPECT_EQ(secondTilesStar.object, firstTilesStar.object);
  // Recycling a stale handle clears the handle itself but leaves the copy active for its present
  // holder.
  engine.pool().Recycle(firstTilesStar);  // the first tile "returns" its star again
  EXPECT_TRUE(secondTilesStar.Valid());
  EXPECT_TRUE(secondTilesStar.object->activeInHierarchy());
  EXPECT_EQ(firstTilesStar.object, nullptr);
}

}  // namespace
