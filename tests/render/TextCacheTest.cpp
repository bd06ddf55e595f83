/*
 * Checks that a TextCache lookup matches on the whole key, that a full cache gives up the entry
 * unused longest, and that inserting under an existing key replaces its entry. The last argument
 * of Insert and Find is a use stamp that the tests pass in non-falling order. A successful Find
 * counts as a use, so it changes what is dropped next.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/render/TextCache.h"

using namespace engine;

namespace {

// The width doubles as a tag that tells which insert an entry came from.
TextCache::Entry Sized(int w) { return {nullptr, w, 10}; }

TEST(TextCache, FindsByEveryPartOfTheKey) {
  TextCache cache(8);
  cache.Insert({"40%", 36, 0, 1, true}, Sized(1), 1);
  std::string owned = "40%";  // a different buffer with the same characters
  ASSERT_NE(cache.Find({owned, 36, 0, 1, true}, 2), nullptr);
  EXPECT_EQ(cache.Find({owned, 36, 0, 1, true}, 2)->width, 1);
  EXPECT_EQ(cache.Find({"40%", 37, 0, 1, true}, 2), nullptr);
  EXPECT_EQ(cache.Find({"40%", 36, 100, 1, true}, 2), nullptr);
  EXPECT_EQ(cache.Find({"40%", 36, 0, 0, true}, 2), nullptr);
  EXPECT_EQ(cache.Find({"40%", 36, 0, 1, false}, 2), nullptr);
  EXPECT_EQ(cache.Find({"40", 36, 0, 1, true}, 2), nullptr);
}

TEST(TextCache, DropsTheTextUnusedLongestWhenFull) {
  TextCache cache(2);
  cache.Insert({"a", 20}, Sized(1), 1);
  cache.Insert({"b", 20}, Sized(2), 2);
  ASSERT_NE(cache.Find({"a", 20}, 3), nullptr);  // "a" used again, so "b" is the oldest
  // The last uses are now 3 for "a" and 2 for "b", so "b" makes room although "a" went in first.
  cache.Insert({"c", 20}, Sized(3), 4);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_NE(cache.Find({"a", 20}, 5), nullptr);
  EXPECT_EQ(cache.Find({"b", 20}, 5), nullptr);
  EXPECT_NE(cache.Find({"c", 20}, 5), nullptr);
}

TEST(TextCache, ReinsertingReplacesInPlace) {
  TextCache cache(4);
  cache.Insert({"x", 20}, Sized(1), 1);
  cache.Insert({"x", 20}, Sized(7), 2);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.Find({"x", 20}, 3)->width, 7);
}

}  // namespace
