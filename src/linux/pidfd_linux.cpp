/*
 * Wraps the pidfd system calls and the /proc files that describe processes. UniqueFd owns one
 * descriptor and closes it exactly once. openPidfd and signalPidfd pass their arguments straight
 * to the raw system calls. pidOfPidfd and executablePathOf read back, through procfs, which
 * process a descriptor names and which executable a pid runs.
 */
#include "pidfd_linux.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The held descriptor is closed before the other one is taken, so assignment never leaks it.
    // Self-assignment is skipped, because release would otherwise empty fd and then hand back the
    // descriptor just closed.
    if (fd >= 0) close(fd);
    fd = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd >= 0) close(fd);
}

int UniqueFd::release() {
  const int released = fd;
  fd = -1;
  return released;
}

int openPidfd(pid_t pid) {
  // Zero and negative pids never reach the system call; the caller sees ESRCH, as for a process
  // that does not exist.
  if (pid <= 0) {
    errno = ESRCH;
    return -1;
  }
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int signalPidfd(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

pid_t pidOfPidfd(int fd) {
  if (fd < 0) return -1;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
  // The "e" mode opens the file close-on-exec, and fclose runs on every return path.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> info(std::fopen(path, "re"), std::fclose);
  if (!info) return -1;
  pid_t pid = -1;
  char line[256];
  while (std::fgets(line, sizeof line, info.get()) != nullptr) {
    if (std::strncmp(line, "Pid:", 4) == 0) {
      // strtol skips the blanks after the colon; a value of -1 or 0 falls through to the -1
      // returned below.
      pid = static_cast<pid_t>(std::strtol(line + 4, nullptr, 10));
      break;
    }
  }
  // Only pidfds carry a Pid line; an ended process shows -1 or 0.
  return pid > 0 ? pid : -1;
}

std::string executablePathOf(pid_t pid) {
  if (pid <= 0) return {};
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
  std::string target(4096, '\0');
  const ssize_t length = readlink(link, target.data(), target.size());
  // readlink does not terminate its output and cuts long targets, so a result that fills all 4096
  // bytes counts as unreadable.
  if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {};
  target.resize(static_cast<size_t>(length));
  return target;
}
