#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plain_file.h"
#include "utf8.h"

FilePtr createPlainFile(const std::u16string& path) {
  FilePtr none(nullptr, std::fclose);
  // O_NOFOLLOW refuses a symbolic link as the last component, dangling or
  // not; O_NONBLOCK keeps a planted FIFO from holding the open.
  const int fd = open(toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return none;
  struct stat info;
  std::FILE* stream = nullptr;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && ftruncate(fd, 0) == 0) {
    stream = fdopen(fd, "wb");
  }
  if (stream == nullptr) {
    close(fd);
    return none;
  }
  return FilePtr(stream, std::fclose);
}
