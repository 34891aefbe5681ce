#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "server_platform.h"
#include "utf8.h"

// POSIX files under the same loop: '/' between folder and name, and the
// request pattern matched without regard to ASCII letter case, as Windows
// does.

namespace {

struct Descriptor {
  int fd;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

char16_t foldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// '*' for any run, '?' for any one unit, letter case ignored.
bool wildcardMatch(const std::u16string& pattern, const std::u16string& name) {
  size_t p = 0, n = 0, starP = std::u16string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Reads the directory a few entries at a time, straight from the kernel,
// so that a search that takes an early entry does not list the whole
// folder (opendir would fill and free a 32 KiB buffer on every poll).
std::optional<DirectoryEntry> findFile(const std::u16string& pattern, const EntryFilter& accept) {
  const size_t cut = pattern.rfind(u'/');
  const std::string folder = cut == std::u16string::npos ? "." : toUtf8(pattern.substr(0, cut));
  const std::u16string wildcard = cut == std::u16string::npos ? pattern : pattern.substr(cut + 1);
  const Descriptor dir(open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return std::nullopt;
  alignas(dirent64) char buffer[4096];
  ssize_t filled;
  while ((filled = getdents64(dir.fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t offset = 0; offset < filled;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += item->d_reclen;
      DirectoryEntry entry{fromUtf8(item->d_name), 0};
      if (!wildcardMatch(wildcard, entry.name)) continue;
      struct stat info;
      if (fstatat(dir.fd, item->d_name, &info, 0) == 0) {
        entry.lastWriteTime = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                              static_cast<uint64_t>(info.st_mtim.tv_nsec);
      }
      if (accept(entry)) return entry;
    }
  }
  return std::nullopt;
}

// A folder cannot be opened as a file on Windows; here open() would take it,
// so it is refused the same way.
FilePtr openForReading(const std::u16string& path) {
  const int fd = open(toUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FilePtr(nullptr, std::fclose);
  struct stat info;
  std::FILE* file = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) close(fd);
  return FilePtr(file, std::fclose);
}

}  // namespace

ServerOps platformServerOps() {
  ServerOps ops;
  ops.separator = u'/';
  ops.findFile = findFile;
  ops.deleteFile = [](const std::u16string& path) { return unlink(toUtf8(path).c_str()) == 0; };
  ops.openForReading = openForReading;
  ops.openForWriting = createPlainFile;
  // A folder held open here can still be renamed, so nothing is held.
  ops.tickCount = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
  };
  ops.sleep = [](uint32_t milliseconds) {
    const timespec pause{static_cast<time_t>(milliseconds / 1000),
                         static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  };
  ops.currentProcessId = [] { return static_cast<uint32_t>(getpid()); };
  return ops;
}
