#pragma once
#include <sys/types.h>

#include <string>

// Process handles on Linux are pidfds: they name one process for their
// whole life, so a pid reused by a later process is never acted on.

// A file descriptor closed exactly once, when the holder goes.
struct UniqueFd {
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int release();
  explicit operator bool() const { return fd >= 0; }

  int fd = -1;
};

// pidfd_open; -1 with errno set on failure. The descriptor is close-on-exec.
int openPidfd(pid_t pid);

// pidfd_send_signal; 0, or -1 with errno set.
int signalPidfd(int pidfd, int signal);

// The pid a pidfd names (from /proc/self/fdinfo); -1 when `fd` is no pidfd
// or its process has ended and been reaped.
pid_t pidOfPidfd(int fd);

// The target of /proc/<pid>/exe; "" when it cannot be read.
std::string executablePathOf(pid_t pid);
