// The record of handles that openProcess handed out: closeHandle reaches
// the platform only for those, once each, from any thread. The record is
// the process's own, so every test works with values of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "handle_record.h"

namespace {

// Stands in for CloseHandle: notes each value and gives the set answer.
struct Platform {
  std::mutex lock;
  std::vector<std::uint64_t> closed;
  bool answer = true;

  std::function<bool(std::uint64_t)> close() {
    return [this](std::uint64_t value) {
      std::lock_guard<std::mutex> guard(lock);
      closed.push_back(value);
      return answer;
    };
  }
};

TEST(HandleRecord, ValuesNeverHandedOutReachNoPlatformCall) {
  rememberOpenedHandle(0x1A4);
  Platform platform;
  const std::uint64_t others[] = {
      0, 4, 8, 0x1A0, 0x1A8, 0x1A40, 0x1A4ull << 32,
      UINT64_MAX,      // the current process
      UINT64_MAX - 1,  // the current thread
      0 - 0x1A4ull,    // "-1A4"
  };
  for (std::uint64_t value : others) {
    EXPECT_FALSE(closeOpenedHandle(value, platform.close())) << std::hex << value;
  }
  EXPECT_TRUE(platform.closed.empty());
  EXPECT_TRUE(closeOpenedHandle(0x1A4, platform.close()));
  EXPECT_EQ(platform.closed, std::vector<std::uint64_t>{0x1A4});
}

TEST(HandleRecord, AnOpenedHandleIsClosedOnceAndForgottenWhateverThePlatformSays) {
  Platform platform;
  rememberOpenedHandle(0x2A0);
  rememberOpenedHandle(0x2B0);
  EXPECT_TRUE(closeOpenedHandle(0x2A0, platform.close()));
  EXPECT_FALSE(closeOpenedHandle(0x2A0, platform.close())) << "already closed";

  // A refusal is passed on, and the value is not tried again: it no longer
  // names a handle that openProcess gave.
  platform.answer = false;
  EXPECT_FALSE(closeOpenedHandle(0x2B0, platform.close()));
  EXPECT_FALSE(closeOpenedHandle(0x2B0, platform.close()));
  EXPECT_EQ(platform.closed, (std::vector<std::uint64_t>{0x2A0, 0x2B0}));

  // The platform may hand a closed value out again; it is then on record anew.
  platform.answer = true;
  rememberOpenedHandle(0x2A0);
  EXPECT_TRUE(closeOpenedHandle(0x2A0, platform.close()));
  EXPECT_EQ(platform.closed, (std::vector<std::uint64_t>{0x2A0, 0x2B0, 0x2A0}));
}

TEST(HandleRecord, ThreadsCloseWhatOtherThreadsOpened) {
  constexpr int kThreads = 4;
  constexpr std::uint64_t kPerThread = 500;
  const auto valueOf = [](int thread, std::uint64_t i) {
    return (static_cast<std::uint64_t>(thread + 1) << 40) + 4 * i;
  };
  Platform platform;
  std::atomic<int> closedTrue{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint64_t i = 0; i < kPerThread; ++i) rememberOpenedHandle(valueOf(t, i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  // Each thread closes the next one's handles; two threads race on each.
  for (int t = 0; t < 2 * kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int owner = (t + 1) % kThreads;
      for (std::uint64_t i = 0; i < kPerThread; ++i) {
        if (closeOpenedHandle(valueOf(owner, i), platform.close())) ++closedTrue;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(closedTrue, kThreads * static_cast<int>(kPerThread));
  EXPECT_EQ(platform.closed.size(), kThreads * kPerThread) << "each handle closed exactly once";
}

}  // namespace
