/*
 * Checks that painted pictures survive a round trip through the cache file, and that a stale,
 * foreign or damaged file is refused, leaving the caller with no pictures. The fixture gives each
 * test its own folder contents and a small set of named images to save, load and corrupt byte by
 * byte. The later tests go one level up, to the art book that uses the cache: it paints and writes
 * on the first build, reads on the next, and paints again once the file is spoilt. Painting and
 * uploading are also run as two separate steps, to compare them with a build in one go.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gameplay/art/ArtBook.h"
#include "gameplay/art/ArtCache.h"
#include "platform/engine/Log.h"
#include "platform/render/NullRenderer.h"
#include "support/LogCapture.h"

using namespace tovo;

namespace {

class ArtCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("tovo_artcache_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    file_ = dir_ / "painted-art.bin";
    // The sizes all differ and two are not square, so swapped dimensions or pictures in the wrong
    // order would show. At four bytes a pixel they hold 24, 80 and 4 bytes.
    images_.emplace_back(3, 2, engine::Color{1, 0, 0, 1});
    images_.emplace_back(5, 4, engine::Color{0, 0.5f, 1, 0.25f});
    images_.emplace_back(1, 1, engine::Color::Clear());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Reads the cache file raw, so a test can change chosen bytes and put them back with Write.
  std::vector<uint8_t> Bytes() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::vector<uint8_t>& b) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  std::filesystem::path dir_, file_;
  // Runs parallel to images_: the name at an index belongs to the picture at that index, and both
  // go to Save together.
  const std::vector<std::string> names_ = {"background", "blog", "Spark"};
  std::vector<engine::Image> images_;
};

TEST_F(ArtCacheTest, PicturesComeBackAsTheyWereWritten) {
  ArtCache cache(file_);
  ASSERT_TRUE(cache.Save(42, names_, images_));
  std::vector<engine::Image> back;
  ASSERT_TRUE(cache.Load(42, names_, back));
  ASSERT_EQ(back.size(), images_.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].width(), images_[i].width());
    EXPECT_EQ(back[i].height(), images_[i].height());
    EXPECT_EQ(back[i].pixels(), images_[i].pixels()) << names_[i];
  }
}

TEST_F(ArtCacheTest, AnotherBuildsOrAnotherSetOfPicturesIsNotUsed) {
  ArtCache cache(file_);
  ASSERT_TRUE(cache.Save(42, names_, images_));
  std::vector<engine::Image> back;
  testsupport::LogCapture log;
  // The same vector goes through all the refused loads below, so one check at the end shows that
  // none of them left a picture in it.
  EXPECT_FALSE(cache.Load(43, names_, back));
  EXPECT_TRUE(log.Contains("another build's art"));
  // Same key and same count, but one name differs; the next line has matching names and one too
  // few. Either is enough for a refusal.
  EXPECT_FALSE(cache.Load(42, {"background", "blog", "Glow"}, back));
  EXPECT_FALSE(cache.Load(42, {"background", "blog"}, back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(ArtCache(dir_ / "none.bin").Load(42, names_, back));  // no file yet: no complaint
}

TEST_F(ArtCacheTest, DamagedFileIsRefusedWithALogLine) {
  ArtCache cache(file_);
  ASSERT_TRUE(cache.Save(42, names_, images_));
  const std::vector<uint8_t> good = Bytes();
  // The offsets used below count back up to 30 bytes from the end and forward to byte 9, so the
  // file has to be comfortably longer than that.
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = good, cut(good.begin(), good.end() - 20), sum = good, header = good;
  flipped[good.size() - 30] ^= 0x10;  // one pixel byte
  sum[good.size() - 1] ^= 1;           // the stored sum itself
  header[9] ^= 0xFF;                   // the key, so the sum no longer matches
  const Case cases[] = {{"a pixel changed", flipped},
                        {"cut short", cut},
                        {"its sum changed", sum},
                        {"its header changed", header},
                        {"empty", {}},
                        {"not an art cache", std::vector<uint8_t>(200, 'x')}};
  for (const Case& c : cases) {
    Write(c.bytes);
    // A fresh capture for each case, so a line logged for an earlier one cannot satisfy this one.
    testsupport::LogCapture log;
    std::vector<engine::Image> back;
    EXPECT_FALSE(cache.Load(42, names_, back)) << c.what;
    EXPECT_TRUE(back.empty()) << c.what;
    EXPECT_TRUE(log.Contains("Art cache")) << c.what;
  }
}

TEST_F(ArtCacheTest, BookPaintsOnceThenReadsAndRepaintsADamagedCache) {
  engine::NullRenderer renderer;
  ArtBook first;
  first.Build(renderer, file_);
  // The folder starts without a cache file, so the first build has to paint; writing the file is
  // its side effect that the second build relies on.
  EXPECT_FALSE(first.fromCache());
  ASSERT_TRUE(std::filesystem::exists(file_));

  ArtBook second;
  second.Build(renderer, file_);
  EXPECT_TRUE(second.fromCache());
  ASSERT_EQ(second.sprites().size(), first.sprites().size());
  for (size_t i = 0; i < first.sprites().size(); ++i) {
    EXPECT_EQ(second.sprites()[i]->name, first.sprites()[i]->name);
    EXPECT_EQ(second.sprites()[i]->width, first.sprites()[i]->width);
    EXPECT_EQ(second.sprites()[i]->borderLeft, first.sprites()[i]->borderLeft);
    EXPECT_EQ(second.sprites()[i]->pixelsPerUnit, first.sprites()[i]->pixelsPerUnit);
  }
  ASSERT_EQ(second.themes().size(), first.themes().size());

  std::vector<uint8_t> b = Bytes();
  // XOR with a value other than zero always changes the byte, whatever it held.
  b[b.size() / 2] ^= 0x5A;
  Write(b);
  testsupport::LogCapture log;
  ArtBook third;
  third.Build(renderer, file_);
  EXPECT_FALSE(third.fromCache());
  EXPECT_TRUE(log.Contains("is damaged"));
  ArtBook fourth;  // the damaged file was written anew
  fourth.Build(renderer, file_);
  EXPECT_TRUE(fourth.fromCache());
}

// The game paints (or reads) its art on another thread while the window opens, and makes
// the sprites on the renderer's thread: the same book as a build on one thread.
TEST_F(ArtCacheTest, PaintedOnAnotherThreadTheBookUploadsTheSameSprites) {
  engine::NullRenderer renderer;
  ArtBook built;
  // Built without a cache path, so no file exists yet when the first pass of the loop starts.
  built.Build(renderer);
  // The order matters: the painted pass writes the file that the cached pass then reads.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "read from the cache" : "painted");
    ArtBook split;
    std::thread painter([&split, this] { split.Paint(file_); });
    // Upload may only start once painting is finished, and the join gives that order as well as
    // making the painter's results visible to this thread.
    painter.join();
    split.Upload(renderer);
    EXPECT_EQ(split.fromCache(), cached);
    ASSERT_EQ(split.sprites().size(), built.sprites().size());
    for (size_t i = 0; i < built.sprites().size(); ++i) {
      EXPECT_EQ(split.sprites()[i]->name, built.sprites()[i]->name);
      EXPECT_EQ(split.sprites()[i]->width, built.sprites()[i]->width);
      EXPECT_EQ(split.sprites()[i]->height, built.sprites()[i]->height);
    }
    ASSERT_EQ(split.themes().size(), built.themes().size());
    EXPECT_NE(split.themes()[0].background, nullptr);
  }
}

// The key must be stable for one version and change with it; otherwise a cache would be refused on
// every start, or kept after the art had changed.
TEST(ArtCacheKey, FollowsTheArtVersion) {
  const uint64_t a = ArtCache::BuildKey(1), b = ArtCache::BuildKey(2);
  ASSERT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, ArtCache::BuildKey(1));
}

}  // namespace
