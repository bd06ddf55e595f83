// Cost of fetching through the HTTP worker against a plain blocking curl transfer of the same
// body from the same loopback server. "ratio" above 1 is the worker's overhead.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace {

// Loopback HTTP server that answers /body/N with N bytes of 'x', so the URL alone picks the
// transfer size.
class BodyServer {
 public:
  BodyServer() {
    server_.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "application/octet-stream");
    });
    // Binding comes before the thread starts, so port_ is set before url() can read it. The wait
    // below then holds the constructor until the server is running, so the first request isn't
    // refused.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BodyServer() {
    // stop() makes listen_after_bind return; without it the join would never finish.
    server_.stop();
    thread_.join();
  }
  std::string url(size_t bytes) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/body/" + std::to_string(bytes);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

// curl treats any return other than the number of bytes it handed over as a write error and ends
// the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::vector<uint8_t>*>(user);
  body->insert(body->end(), data, data + size * count);
  return size * count;
}

size_t BlockingFetch(const std::string& url) {
  std::vector<uint8_t> body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return body.size();
}

// Yields between polls instead of sleeping, as a sleep's granularity would be added to the
// measured time.
size_t WorkerFetch(const std::string& url) {
  auto request = engine::HttpRequest::Get(url);
  while (!request->isDone()) std::this_thread::yield();
  return request->bytes().size();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FetchRatio(benchmark::State& state) {
  // Static, because the library enters this function repeatedly while it settles the iteration
  // count, and again for each body size.
  static BodyServer server;
  const std::string url = server.url(static_cast<size_t>(state.range(0)));
  WorkerFetch(url);  // starts the worker outside the measurement
  double reference = 0, worker = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BlockingFetch(url));
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(WorkerFetch(url));
    auto t2 = std::chrono::steady_clock::now();
    reference += Seconds(t1 - t0);
    worker += Seconds(t2 - t1);
    // Only the worker's share is reported as the benchmark's time; the blocking fetch shows up in
    // the counters alone.
    state.SetIterationTime(Seconds(t2 - t1));
  }
  state.counters["reference_us"] = benchmark::Counter(reference * 1e6 / static_cast<double>(state.iterations()));
  // Ratio of the two totals: 3 ms of worker time over 2 ms of blocking time gives 1.5.
  state.counters["ratio"] = reference > 0 ? worker / reference : 0;
}
BENCHMARK(BM_FetchRatio)->Arg(64 * 1024)->Arg(8 * 1024 * 1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
