/*
 * Pins down what a caller sees of an HTTP request from start to finish: progress, body, status,
 * error text, size cap, redirects and refused schemes. Most tests set up a route on a local
 * server, fetch it and read the finished request, while a few poll it as it runs. A finished
 * request reports full progress whether it succeeded or failed, and its body can be read only
 * after success. The size cap is a static setting shared by all requests, so the fixture restores
 * it after each test.
 */
#include "platform/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/NetTestSupport.h"
#include "platform/engine/Log.h"
#include "support/LoopbackServer.h"

namespace {

using engine::HttpRequest;
using nettest::Fetch;
using nettest::WaitUntil;

// A small JSON body whose exact text and length are compared after the transfer.
const char* const kCatalog = R"({"songs":[{"code":"s01","name":"First Light"}]})";

class HttpRequestTest : public ::testing::Test {
 protected:
  // Some tests lower the cap to 64 KiB. It is put back to 256 MiB here, even after a failed
  // assertion, so that later tests can fetch larger bodies.
  void TearDown() override { HttpRequest::SetMaxBodyBytes(int64_t{256} * 1024 * 1024); }

  testsupport::LoopbackServer server;
};

TEST_F(HttpRequestTest, ServesTheWholeBodyAndEndsAtFullProgress) {
  server.SetFile("/dravel.json", kCatalog, "application/json");
  auto request = Fetch(server.url("/dravel.json"));

  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->text(), kCatalog);
  EXPECT_EQ(request->bytes().size(), std::string(kCatalog).size());
  EXPECT_EQ(request->downloadedBytes(), static_cast<int64_t>(std::string(kCatalog).size()));
  EXPECT_EQ(request->progress(), 1.0f);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_FALSE(request->tooLarge());
}

TEST_F(HttpRequestTest, EmptyBodySucceedsWithNoBytes) {
  auto request = Fetch(server.url("/empty"));
  EXPECT_EQ(request->error(), "");
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_EQ(request->text(), "");
  // With no bytes to measure, progress still has to end at 1, because callers may wait for that
  // value.
  EXPECT_EQ(request->progress(), 1.0f);
}

TEST_F(HttpRequestTest, BinaryBodyComesThroughUnchanged) {
  std::string audio;
  // 7 and 256 share no factor, so each run of 256 steps produces every byte value once, zero and
  // line ends included. For example, i = 37 gives 259 % 256 = 3. Any handling of the body as text
  // would show up as a difference.
  for (int i = 0; i < 70000; ++i) audio.push_back(static_cast<char>(i * 7 % 256));
  server.SetFile("/s01.mp3", audio, "audio/mpeg");
  auto request = Fetch(server.url("/s01.mp3"));
  ASSERT_EQ(request->error(), "");
  EXPECT_EQ(std::string(request->bytes().begin(), request->bytes().end()), audio);
}

TEST_F(HttpRequestTest, ProgressRisesWithContentLengthWhileRunning) {
  server.SetSlowBody(20000, 2000, 15);
  auto request = HttpRequest::Get(server.url("/slow"));
  std::vector<float> seen;
  ASSERT_TRUE(WaitUntil([&] {
    // The state is read before the progress. If the request finishes between the two reads, a
    // final 1.0 may be stored, which keeps the list sorted. The last check therefore asks for at
    // least one value strictly between 0 and 1.
    const bool done = request->isDone();
    if (!done) seen.push_back(request->progress());
    return done;
  }));

  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->progress(), 1.0f);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.0f && p < 1.0f; }));
}

TEST_F(HttpRequestTest, StallHalfWayHoldsProgressAtHalf) {
  server.SetStallBytes(10000);
  auto request = HttpRequest::Get(server.url("/stall-half"));
  // The server announces 10000 bytes and stops after 5000, so progress rests at 5000 / 10000 =
  // 0.5.
  ASSERT_TRUE(WaitUntil([&] { return request->downloadedBytes() == 5000; }));
  EXPECT_FALSE(request->isDone());
  EXPECT_FLOAT_EQ(request->progress(), 0.5f);
  EXPECT_TRUE(request->bytes().empty()) << "the body is not handed out before the end";
}

TEST_F(HttpRequestTest, UnknownLengthKeepsProgressAtZero) {
  server.SetEndlessChunk(1000, 5);
  auto request = HttpRequest::Get(server.url("/endless"));
  ASSERT_TRUE(WaitUntil([&] { return request->downloadedBytes() >= 3000; }));
  EXPECT_FALSE(request->isDone());
  // Without an announced length there is nothing to divide by. Progress stays at 0 although bytes
  // keep arriving, so only downloadedBytes shows that the transfer is alive.
  EXPECT_EQ(request->progress(), 0.0f);
}

TEST_F(HttpRequestTest, ErrorStatusesFailWithCurlWording) {
  struct Case {
    std::string path;
    long status;
  };
  // The last path was never set on the server, so it ends in a plain 404.
  for (const Case& c : {Case{"/status/404", 404}, Case{"/status/500", 500}, Case{"/no-such-song.mp3", 404}}) {
    SCOPED_TRACE(c.path);
    auto request = Fetch(server.url(c.path));
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "HTTP response code said error");
    EXPECT_EQ(request->responseCode(), c.status);
    // The server's error page must not be mistaken for the requested file, so its body is withheld
    // while the status code stays readable.
    EXPECT_TRUE(request->bytes().empty());
    EXPECT_EQ(request->progress(), 1.0f);
  }
}

TEST_F(HttpRequestTest, UnresolvableHostsSayCouldntResolveHostName) {
  std::vector<std::string> lines;
  // The sink writes into a local list, so it has to be removed before that list goes out of scope.
  engine::Log::SetSink([&](std::string_view line) { lines.emplace_back(line); });
  // One character over the limit of 63 for a host label, so this name fails without depending on
  // any name server's records.
  const std::string longLabel(64, 'a');
  for (const std::string& url : {std::string("http://tovo-content.invalid/dravel.json"),
                                 "http://" + longLabel + ".example.com/dravel.json"}) {
    SCOPED_TRACE(url);
    auto request = Fetch(url);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Couldn't resolve host name");
    EXPECT_EQ(request->progress(), 1.0f);
  }
  engine::Log::SetSink(nullptr);

  // The log keeps curl's longer wording, naming the host.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Could not resolve host: tovo-content.invalid"), std::string::npos) << lines[0];
}

TEST_F(HttpRequestTest, FailureIsLoggedOnceWithoutSecrets) {
  std::vector<std::string> lines;
  engine::Log::SetSink([&](std::string_view line) { lines.emplace_back(line); });
  auto request = Fetch(server.url("/status/500").replace(0, 7, "http://player:hunter2@") + "?token=abc");
  (void)request->error();
  (void)request->isDone();
  engine::Log::SetSink(nullptr);

  // The state was read again after the failure, so a single line shows that reading a failed
  // request does not log it a second time.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("hunter2"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("token"), std::string::npos) << lines[0];
  // The path stays in the line so that a failure can still be traced to its address.
  EXPECT_NE(lines[0].find("/status/500"), std::string::npos) << lines[0];
}

// A catalog may name any address; only the web is fetched. A file:// address is refused
// before anything opens it, so a pipe put there cannot hold the worker, and the next
// request goes through as usual.
TEST_F(HttpRequestTest, FileUrlsAreRefusedAtOnceAndBlockNothing) {
  // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here. A
  // worker that tried to open it would hang, and the fetch inside the loop would time out.
  const auto fifo = std::filesystem::temp_directory_path() / ("tovo-net-" + std::to_string(::getpid()) + ".fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  server.SetFile("/dravel.json", kCatalog, "application/json");
  // The list also holds an upper-case scheme and a bare path, so neither letter case nor a missing
  // scheme leads to the disk.
  for (const std::string& url : {"file://" + fifo.string(), std::string("file:///etc/hostname"),
                                 std::string("FILE:///etc/hostname"), std::string("/etc/hostname")}) {
    SCOPED_TRACE(url);
    auto request = HttpRequest::Get(url);
    EXPECT_TRUE(request->isDone()) << "refused inside the call";
    EXPECT_EQ(request->error(), "Unsupported protocol");
    EXPECT_TRUE(request->bytes().empty());
    EXPECT_EQ(request->downloadedBytes(), 0);
    EXPECT_EQ(Fetch(server.url("/dravel.json"))->text(), kCatalog);
  }
  std::filesystem::remove(fifo);
  // Letter case does not matter for accepted schemes either.
  EXPECT_TRUE(HttpRequest::IsWebAddress("HTTPS://example.com/a.mp3"));
}

TEST_F(HttpRequestTest, SizeCapStopsEndlessBodyAndFreesIt) {
  HttpRequest::SetMaxBodyBytes(64 * 1024);
  // The endless body announces no length, so the cap has to be applied to the bytes as they
  // arrive.
  server.SetEndlessChunk(4096, 0);
  auto request = Fetch(server.url("/endless"));

  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(request->tooLarge());
  EXPECT_EQ(request->error(), "Maximum file size exceeded");
  EXPECT_LE(request->downloadedBytes(), 64 * 1024);
  EXPECT_TRUE(request->bytes().empty());
  // Clearing a vector keeps its memory, so a capacity of zero shows that the buffer itself was
  // given back.
  EXPECT_EQ(request->bytes().capacity(), 0u);
}

TEST_F(HttpRequestTest, SizeCapAgainstAnnouncedLength) {
  struct Case {
    size_t size;
    bool tooLarge;
  };
  HttpRequest::SetMaxBodyBytes(64 * 1024);
  // The cap is inclusive: 65536 bytes pass and 65537 are refused.
  for (const Case& c : {Case{64 * 1024, false}, Case{64 * 1024 + 1, true}, Case{1024 * 1024, true}}) {
    SCOPED_TRACE(c.size);
    server.SetFile("/big.mp3", std::string(c.size, 'x'), "audio/mpeg");
    auto request = Fetch(server.url("/big.mp3"));
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->tooLarge(), c.tooLarge);
    // The error is empty exactly when the body fits, so a caller that looks only at the error also
    // notices an oversized file.
    EXPECT_EQ(request->error().empty(), !c.tooLarge) << request->error();
    EXPECT_EQ(request->bytes().size(), c.tooLarge ? 0u : c.size);
  }
}

TEST_F(HttpRequestTest, FollowsRedirectsWithinBounds) {
  server.SetFile("/dravel.json", kCatalog, "application/json");
  server.SetRedirect("/catalog", "/dravel.json");
  auto moved = Fetch(server.url("/catalog"));
  EXPECT_EQ(moved->error(), "");
  EXPECT_EQ(moved->text(), kCatalog);

  // Two routes that point at each other form a loop, which only a limit on redirects can end.
  server.SetRedirect("/ping", "/pong");
  server.SetRedirect("/pong", "/ping");
  auto loop = Fetch(server.url("/ping"));
  EXPECT_EQ(loop->error(), "Number of redirects hit maximum amount");
  // The hops alternate between the two paths, so fewer than 10 visits to one of them means the
  // chain was cut early.
  EXPECT_LT(server.requestCount("/ping"), 10);
}

TEST_F(HttpRequestTest, RefusesSchemesOtherThanHttp) {
  const std::string local = std::filesystem::temp_directory_path().string();
  // The first address here is plain HTTP and passes the check on the call, so the scheme has to be
  // checked again on the redirect target.
  server.SetRedirect("/to-disk", "file://" + local);
  struct Case {
    std::string url;
    std::string error;
  };
  for (const Case& c : {Case{"ftp://127.0.0.1/s01.mp3", "Unsupported protocol"},
                        Case{"", "Unsupported protocol"},
                        Case{server.url("/to-disk"), "Unsupported protocol"}}) {
    SCOPED_TRACE(c.url);
    auto request = Fetch(c.url);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), c.error);
    EXPECT_TRUE(request->bytes().empty());
  }
}

TEST_F(HttpRequestTest, ManyTransfersRunTogether) {
  server.SetSlowBody(6000, 1000, 5);
  server.SetFile("/dravel.json", kCatalog, "application/json");
  std::vector<std::shared_ptr<HttpRequest>> requests;
  // Odd numbers take the slow route and even ones the catalog, six of each, so quick and slow
  // transfers overlap.
  for (int i = 0; i < 12; ++i) requests.push_back(HttpRequest::Get(server.url(i % 2 ? "/slow" : "/dravel.json")));
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(nettest::WaitDone(requests[i]));
    EXPECT_EQ(requests[i]->error(), "");
    // Comparing each body with its own route's content would reveal data mixed up between parallel
    // transfers.
    EXPECT_EQ(requests[i]->text(), i % 2 ? testsupport::LoopbackServer::PatternBytes(6000) : kCatalog);
  }
  EXPECT_EQ(server.requestCount("/slow"), 6);
}

}  // namespace
