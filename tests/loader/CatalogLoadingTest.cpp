/*
 * Runs the two catalog loaders, from the server and from the shipped copy, and checks how often
 * they call back, what they log and how many requests reach the server. Answers records the
 * callbacks, and FromServer runs one server load to its end. A request sent ahead is kept outside
 * the fixture, so it has to be dropped when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loader/LoaderFixture.h"

namespace loadertest {
namespace {

using tovo::DataHelper;
using tovo::GameData;

// The second track has no name, so a count of 2 also shows that a missing name does not cost the
// row.
constexpr const char* kCatalog = R"({"tracks":[{"id":1,"code":"s01","name":"One"},{"id":2,"code":"s02"}]})";

// Every call of the catalog callback, in order.
struct Answers {
  // An entry without a value is a call that reported failure; an empty list means the callback has
  // not run.
  std::vector<std::optional<GameData>> calls;
  // The callback keeps this object's address, so the object must stay in place until the loader
  // has made its last call.
  DataHelper::CatalogDone Done() {
    return [this](std::optional<GameData> data) { calls.push_back(std::move(data)); };
  }
};

class CatalogLoadingTest : public LoaderTest {
 protected:
  // Runs even after a failed ASSERT, so an early request cannot be taken over by the next test.
  ~CatalogLoadingTest() override { DataHelper::DropCatalogAhead(); }

  // After a timeout the list comes back empty, so callers check its size before they read the
  // first answer.
  Answers FromServer(const std::string& path) {
    helper->data_url = server.url(path);
    Answers answers;
    Start(DataHelper::LoadingDataFromServer(answers.Done()));
    EXPECT_TRUE(RunUntil([&] { return !answers.calls.empty(); }, 5.0)) << path;
    // Half a second more gives a wrong second callback time to arrive; without it, a size of 1
    // would not prove that the loader called back once.
    RunFor(0.5);
    return answers;
  }
};

TEST_F(CatalogLoadingTest, ServerCatalogIsParsed) {
  server.SetFile("/dravel.json", kCatalog, "application/json");
  const Answers answers = FromServer("/dravel.json");
  ASSERT_EQ(answers.calls.size(), 1u);
  ASSERT_TRUE(answers.calls[0].has_value());
  ASSERT_EQ(answers.calls[0]->tracks.size(), 2u);
  EXPECT_EQ(answers.calls[0]->tracks[0]->code, "s01");
  EXPECT_EQ(answers.calls[0]->tracks[1]->code, "s02");
}

TEST_F(CatalogLoadingTest, ServerFailuresCallBackOnceWithNone) {
  server.SetFile("/bad.json", "<html>502 Bad Gateway</html>", "text/html");
  struct Case {
    std::string path;
    std::string logged;  // the start of the line
  };
  // A body that does not parse, an empty body and an error status. The first prefix also begins
  // the other two messages, so the parse failure is looked for more exactly after the loop.
  const Case cases[] = {
      {"/bad.json", "LoadingDataFromServer: "},
      {"/empty", "LoadingDataFromServer: dataAsJson is null!"},
      {"/status/404", "LoadingDataFromServer: HTTP response code said error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Answers answers = FromServer(c.path);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_FALSE(answers.calls[0].has_value());
    EXPECT_TRUE(LoggedStarting(c.logged));
  }
  // The parse failure says why, followed by the (empty) stack text.
  const std::vector<std::string> lines = Log();
  // The prefix is 23 characters long, so a line of at least 25 that ends in a space has at least
  // one character of reason between the two.
  const auto parse = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("LoadingDataFromServer: ", 0) == 0 && l.size() > 24 && l.back() == ' ';
  });
  EXPECT_NE(parse, lines.end());
}

TEST_F(CatalogLoadingTest, OfflineCallsBackAtOnceWithoutARequest) {
  engine::Network::SetForcedOffline(true);
  EXPECT_FALSE(DataHelper::IsConnected());
  helper->data_url = server.url("/dravel.json");
  Answers answers;
  // Nothing runs the engine between this call and the check, so the answer must come before Start
  // returns.
  Start(DataHelper::LoadingDataFromServer(answers.Done()));
  ASSERT_EQ(answers.calls.size(), 1u) << "inside the start call";
  EXPECT_FALSE(answers.calls[0].has_value());
  EXPECT_TRUE(Logged("LoadingDataFromServer: no internet"));
  EXPECT_EQ(server.totalRequests(), 0);
}

// The request sent before the scene is taken over only when it asks for what the loader
// would ask for; otherwise the loader asks afresh and the early request is let go.
TEST_F(CatalogLoadingTest, RequestSentAheadIsTakenOverOnlyWhenItMatches) {
  server.SetFile("/dravel.json", kCatalog, "application/json");
  server.SetFile("/old.json", R"({"tracks":[{"id":9,"code":"old"}]})", "application/json");
  struct Case {
    const char* name;
    std::string path;
    int64_t maxBytes;
    bool offlineAhead;
    bool offlineAtLoad;
    int requests;  // to /dravel.json
    size_t tracks;  // 0: none came back
  };
  const int64_t limit = DataHelper::kMaxCatalogBytes;
  // Requests count the early one and the loader's own together. With another limit both go to
  // /dravel.json, giving 2; with another address the early one goes to /old.json, leaving 1.
  // Offline at load, the 1 is the early request, and its answer is not used.
  const Case cases[] = {
      {"same address and limit", "/dravel.json", limit, false, false, 1, 2},
      {"another address", "/old.json", limit, false, false, 1, 2},
      // Taken over, this one would fail as too large.
      {"another limit", "/dravel.json", 16, false, false, 2, 2},
      {"offline before the scene", "/dravel.json", limit, true, false, 1, 2},
      {"offline by the time it loads", "/dravel.json", limit, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's counts run on from case to case, so each case compares against its own start.
    const int before = server.requestCount("/dravel.json");
    engine::Network::SetForcedOffline(c.offlineAhead);
    DataHelper::RequestCatalogAhead(server.url(c.path), c.maxBytes);
    // Let the early answer come whole before the loader starts, as it does behind a window.
    for (int i = 0; i < 500 && engine::HttpRequest::PendingCount() > 0; ++i) {
      // At most 500 waits of 2 ms, about a second, so a stuck request cannot hang the test.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    engine::Network::SetForcedOffline(c.offlineAtLoad);
    const Answers answers = FromServer("/dravel.json");
    // Back online before the first ASSERT can leave the test, and in time for the second load
    // below, which must reach the server.
    engine::Network::SetForcedOffline(false);
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0].has_value() ? answers.calls[0]->tracks.size() : 0u, c.tracks);
    if (c.tracks > 0) {
      // The catalog at /old.json would give "old" here, so this shows whose answer was used.
      EXPECT_EQ(answers.calls[0]->tracks[0]->code, "s01");
    }
    EXPECT_EQ(server.requestCount("/dravel.json") - before, c.requests);
    EXPECT_EQ(engine::HttpRequest::PendingCount(), 0) << "a request outlived its loader";
    // Nothing is kept for a later start: it asks the server itself.
    const int kept = server.requestCount("/dravel.json");
    const Answers again = FromServer("/dravel.json");
    ASSERT_EQ(again.calls.size(), 1u);
    EXPECT_TRUE(again.calls[0].has_value());
    EXPECT_EQ(server.requestCount("/dravel.json") - kept, 1);
  }
}

TEST_F(CatalogLoadingTest, ShippedCatalog) {
  struct Case {
    const char* name;
    std::optional<std::string> copy;
    size_t calls;
    std::optional<size_t> tracks;
    std::string logged;
  };
  // With no copy the loader only logs and never calls back, while a damaged copy calls back once
  // without a value. Code that waits for this callback must allow for both.
  const Case cases[] = {
      {"none shipped", std::nullopt, 0, std::nullopt, "Cannot load game data!"},
      {"damaged copy", "{\"tracks\":[", 1, std::nullopt, "LoadingDataFromLocal: "},
      {"good copy", kCatalog, 1, 2u, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    helper->dataDefault = c.copy;
    Answers answers;
    Start(DataHelper::LoadingDataFromLocal(answers.Done()));
    // A fixed time instead of a wait for an answer, because the first case has none to wait for.
    RunFor(0.5);
    ASSERT_EQ(answers.calls.size(), c.calls);
    if (c.calls == 1) {
      EXPECT_EQ(answers.calls[0].has_value(), c.tracks.has_value());
      if (c.tracks) {
        EXPECT_EQ(answers.calls[0]->tracks.size(), *c.tracks);
      }
    }
    if (!c.logged.empty()) {
      EXPECT_TRUE(LoggedStarting(c.logged));
    }
  }
}

}  // namespace
}  // namespace loadertest
