// tovo-content-server DIR: serves a content folder (the catalog and the songs) to the game.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>

#include "ContentServer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tovo-content-server DIR [--port N] [--host H]\n"
               "Serves DIR read-only over HTTP (default 127.0.0.1:8765), for example the\n"
               "folder tovo-songgen wrote: /dravel.json and /audio/<code>.ogg.\n"
               "Stops on Ctrl-C or SIGTERM.\n");
  return 2;
}

bool ReadPort(const char* text, int& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::string host = "127.0.0.1";
  int port = 8765;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--port" || arg == "--host") && i + 1 < argc) {
      if (arg == "--host") {
        host = argv[++i];
      } else if (!ReadPort(argv[++i], port)) {
        std::fprintf(stderr, "tovo-content-server: bad port \"%s\"\n", argv[i]);
        return Usage();
      }
    } else if (arg == "-h" || arg == "--help" || arg.rfind("--", 0) == 0 || !dir.empty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Usage();

  // Every thread the server starts inherits this mask, so the signals reach only the
  // sigwait below and the server can be stopped in an orderly way.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  contentserver::ContentServer server(dir, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  std::string error;
  if (!server.Start(host, port, error)) {
    std::fprintf(stderr, "tovo-content-server: %s\n", error.c_str());
    return 1;
  }
  int received = 0;
  sigwait(&signals, &received);
  std::printf("%s: stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  server.Stop();
  return 0;
}
