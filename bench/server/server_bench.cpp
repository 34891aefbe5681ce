// Queues N request files, lets the server answer them, and compares the
// rate with a bare loop of the same file operations (create the request,
// read it, delete it, write the result) run in the same process: that loop
// is the limit the server can reach.
//
// Usage: server_bench [count] [rounds]   (defaults: 2000 requests, 3 rounds;
// the best round of each side is reported)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "result.h"
#include "server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kRequest = R"({"action":"bench","hwnd":"0"})";

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::u16string in(const fs::path& folder, const std::u16string& name) {
  return (folder / fs::path(name)).u16string();
}

std::u16string numbered(const char16_t* prefix, int i) {
  std::u16string name = prefix;
  for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
  return name + u".json";
}

void createFile(const ServerOps& ops, const std::u16string& path, const std::string& bytes) {
  const FilePtr file = ops.openForWriting(path);
  if (file) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
}

void emptyFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
}

// Seconds for `count` rounds of create, read, delete, write.
double bareLoop(const ServerOps& ops, const fs::path& folder, int count) {
  emptyFolder(folder);
  const std::string answer = errorResult("UNKNOWN_ACTION", "Ação desconhecida");
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::u16string requestPath = in(folder, numbered(u"request-", i));
    createFile(ops, requestPath, kRequest);
    const std::string request = readRequestFile(ops, requestPath);
    ops.deleteFile(requestPath);
    ops.writeResult(in(folder, numbered(u"result-", i)), request.empty() ? "" : answer);
  }
  return secondsSince(start);
}

struct ServerTimes {
  double queue;
  double serve;
};

// Queues `count` requests, then runs the real server loop until its first
// pause, which comes once every request is answered; the pause drops a
// quit request to end it.
ServerTimes serverRun(const fs::path& folder, int count) {
  emptyFolder(folder);
  ServerOps ops = systemServerOps();
  Clock::time_point served;
  bool done = false;
  ops.sleep = [&](uint32_t) {
    if (!done) served = Clock::now();
    done = true;
    createFile(ops, in(folder, u"request-quit.json"), R"({"action":"quit"})");
  };
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) createFile(ops, in(folder, numbered(u"request-", i)), kRequest);
  const Clock::time_point queued = Clock::now();
  runServer(ops, folder.u16string());
  return {std::chrono::duration<double>(queued - start).count(),
          std::chrono::duration<double>(served - queued).count()};
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const fs::path folder = fs::temp_directory_path() / "server-bench";
  const ServerOps& ops = systemServerOps();

  double bare = 1e30, server = 1e30, serveOnly = 1e30;
  for (int round = 0; round < rounds; ++round) {
    bare = std::min(bare, bareLoop(ops, folder, count));
    const ServerTimes times = serverRun(folder, count);
    server = std::min(server, times.queue + times.serve);
    serveOnly = std::min(serveOnly, times.serve);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  std::printf("requests: %d, best of %d rounds\n", count, rounds);
  std::printf("bare loop (create, read, delete, write): %.0f per second\n", count / bare);
  std::printf("server (queue + serve):                  %.0f per second\n", count / server);
  std::printf("server, serving alone:                   %.0f per second\n", count / serveOnly);
  std::printf("server / bare loop: %.1f%%\n", 100.0 * bare / server);
  return 0;
}
