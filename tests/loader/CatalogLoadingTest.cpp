/*
 * Tests loading the track catalog from a server and from the copy shipped with the game. Both
 * loaders are coroutines that hand their result to a callback: the parsed data, or an empty
 * optional on failure. Answers records each call, so the tests can check how often the callback
 * ran as well as what it received. The log lines tell the kinds of failure apart, since the
 * callback gives no reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "loader/LoaderFixture.h"

namespace loadertest {
namespace {

using tovo::DataHelper;
using tovo::GameData;

// The second track has no name, so a missing field must not make the parse fail.
constexpr const char* kCatalog = R"({"tracks":[{"id":1,"code":"s01","name":"One"},{"id":2,"code":"s02"}]})";

// Every call of the catalog callback, in order.
struct Answers {
  std::vector<std::optional<GameData>> calls;
  // The returned callback keeps a pointer to this object, so the object has to stay in place until
  // the sequence has finished.
  DataHelper::CatalogDone Done() {
    return [this](std::optional<GameData> data) { calls.push_back(std::move(data)); };
  }
};

class CatalogLoadingTest : public LoaderTest {
 protected:
  // Points the helper at a path on the test server and runs frames until the first answer, for at
  // most 5 s. The extra half second gives a mistaken second call the time to appear.
  Answers FromServer(const std::string& path) {
    helper->data_url = server.url(path);
    Answers answers;
    Start(DataHelper::LoadingDataFromServer(answers.Done()));
    EXPECT_TRUE(RunUntil([&] { return !answers.calls.empty(); }, 5.0)) << path;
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
  // Three different failures: a body that is not JSON, an empty body, and an error status. All
  // must end in one call without data.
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
  // The prefix has 23 characters. A length above 24 with a space at the end therefore leaves room
  // for at least one character of reason between the two. The line for the empty body ends in an
  // exclamation mark and does not match.
  const auto parse = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("LoadingDataFromServer: ", 0) == 0 && l.size() > 24 && l.back() == ' ';
  });
  EXPECT_NE(parse, lines.end());
}

TEST_F(CatalogLoadingTest, OfflineCallsBackAtOnceWithoutARequest) {
  // The server stays up and a valid address is set below, so the forced offline state alone must
  // prevent the request.
  engine::Network::SetForcedOffline(true);
  EXPECT_FALSE(DataHelper::IsConnected());
  helper->data_url = server.url("/dravel.json");
  Answers answers;
  Start(DataHelper::LoadingDataFromServer(answers.Done()));
  // No frame has run since Start, so an answer here was given synchronously.
  ASSERT_EQ(answers.calls.size(), 1u) << "inside the start call";
  EXPECT_FALSE(answers.calls[0].has_value());
  EXPECT_TRUE(Logged("LoadingDataFromServer: no internet"));
  EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(CatalogLoadingTest, ShippedCatalog) {
  struct Case {
    const char* name;
    std::optional<std::string> copy;
    size_t calls;
    std::optional<size_t> tracks;
    std::string logged;
  };
  // Without a shipped copy the callback is not called at all and there is just a log line, while a
  // damaged copy does call back, with no data. Code that waits for the callback must not take
  // these two for the same.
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
    // A fixed time instead of waiting for an answer, because in the first case no answer is the
    // expected result.
    RunFor(0.5);
    ASSERT_EQ(answers.calls.size(), c.calls);
    // Guards the access to calls[0], as the list is empty in the first case.
    if (c.calls == 1) {
      EXPECT_EQ(answers.calls[0].has_value(), c.tracks.has_value());
      if (c.tracks) {
        EXPECT_EQ(answers.calls[0]->tracks.size(), *c.tracks);
      }
    }
    // An empty text means that the case makes no demand on the log.
    if (!c.logged.empty()) {
      EXPECT_TRUE(LoggedStarting(c.logged));
    }
  }
}

}  // namespace
}  // namespace loadertest
