#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "pidfd_linux.h"
#include "platform_linux.h"

namespace {

// The opened pidfd travels as the handle value fd + 1, so that descriptor
// 0 is not taken for "none".
NativeHandle openProcess(uint32_t, uint32_t pid) {
  if (pid > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  const int fd = openPidfd(static_cast<pid_t>(pid));
  return fd < 0 ? nullptr : fdHandle(fd);
}

bool refusal(int error) { return error == EPERM || error == ESRCH || error == EACCES; }

int terminateProcess(NativeHandle process, uint32_t) {
  // A signal carries no exit code: the process ends by SIGKILL.
  if (signalPidfd(handleFd(process), SIGKILL) == 0) return kCallDone;
  return errno == EPERM || errno == ESRCH ? kCallRefused : kCallFailed;
}

int niceFor(uint32_t priorityClass) {
  switch (priorityClass) {
    case 0x100: return -20;  // realtime
    case 0x80: return -14;   // high
    case 0x8000: return -7;  // above normal
    case 0x4000: return 10;  // below normal
    default: return 0;
  }
}

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// The ids of the process's threads now listed that are not in `seen`.
std::set<pid_t> newThreads(pid_t pid, const std::set<pid_t>& seen) {
  std::set<pid_t> found;
  const DirPtr tasks(opendir(("/proc/" + std::to_string(pid) + "/task").c_str()), closedir);
  if (!tasks) return found;
  while (const dirent* entry = readdir(tasks.get())) {
    const pid_t tid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (tid > 0 && seen.count(tid) == 0) found.insert(tid);
  }
  return found;
}

// Nice is per thread: every thread gets the value. Threads started
// meanwhile are caught by listing again until no new one shows.
int setPriorityClass(NativeHandle process, uint32_t priorityClass) {
  const int fd = handleFd(process);
  const pid_t pid = pidOfPidfd(fd);
  if (pid <= 0) return kCallRefused;
  const int nice = niceFor(priorityClass);
  std::set<pid_t> seen;
  int set = 0;
  int refused = 0;
  int failed = 0;
  for (int pass = 0; pass < 8; ++pass) {
    const std::set<pid_t> threads = newThreads(pid, seen);
    // The listing is of this process only while the pidfd's process lives.
    if (threads.empty() || (signalPidfd(fd, 0) != 0 && errno == ESRCH)) break;
    for (const pid_t tid : threads) {
      seen.insert(tid);
      if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) {
        ++set;
      } else if (errno == ESRCH) {
        continue;  // the thread ended meanwhile
      } else if (refusal(errno)) {
        ++refused;
      } else {
        ++failed;
      }
    }
  }
  if (set > 0 && refused == 0 && failed == 0) return kCallDone;
  if (set == 0 && failed == 0) return kCallRefused;
  return kCallFailed;
}

}  // namespace

ProcessOps linuxProcessOps() {
  return ProcessOps{
      openProcess,
      terminateProcess,
      setPriorityClass,
      closeFdHandle,
      [] { return static_cast<uint32_t>(getpid()); },
  };
}
