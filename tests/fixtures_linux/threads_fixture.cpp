// A process with several threads for the priority tests: it prints "ready"
// once they run, then waits until its standard input closes.
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

int main() {
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([] { pause(); });
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  _exit(0);  // the threads never return
}
