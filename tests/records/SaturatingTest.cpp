/*
 * Checks that integer sums and products clamp at the ends of int, first on the helpers directly
 * and then through a stored profile.
 */
#include "data/Saturating.h"

#include <gtest/gtest.h>

#include <climits>

#include "data/UserData.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {
namespace {

TEST(Saturating, SumsAndProductsStopAtTheEndsOfInt) {
  // INT_MAX + INT_MIN is -1, which fits and is not clamped, while their product is far below the
  // range and becomes INT_MIN.
  const struct {
    int a, b, sum, product;
  } cases[] = {
      {2, 3, 5, 6},
      {INT_MAX, 1, INT_MAX, INT_MAX},
      {INT_MAX - 5, 40, INT_MAX, INT_MAX},
      {INT_MAX, 0, INT_MAX, 0},
      {INT_MIN, -1, INT_MIN, INT_MAX},
      {INT_MIN + 3, -10, INT_MIN, INT_MAX},
      {INT_MAX, INT_MIN, -1, INT_MIN},
      {-7, 3, -4, -21},
      {100000, 100000, 200000, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum);
    EXPECT_EQ(SaturatingMul(c.a, c.b), c.product);
  }
}

// A profile whose launch count sits at the top of int loads without wrapping round.
TEST(Saturating, ALaunchCountAtTheLimitStaysThere) {
  // There is no fixture here, so the test opens and closes the store itself.
  engine::PlayerPrefs::OpenInMemory();
  UserData stored;
  stored.playCount = INT_MAX;
  stored.money = INT_MAX;
  engine::PlayerPrefs::SetString(UserData::kPrefsKey, stored.ToJson());
  const UserData loaded = UserData::Load();
  // Load adds one launch to the stored count, so this is where INT_MAX + 1 has to clamp.
  EXPECT_EQ(loaded.playCount, INT_MAX);
  EXPECT_EQ(loaded.money, INT_MAX);
  engine::PlayerPrefs::Close();
}

}  // namespace
}  // namespace tovo
