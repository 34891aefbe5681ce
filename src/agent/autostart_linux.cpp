#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop_entry.h"
#include "pidfd_linux.h"
#include "platform_linux.h"

namespace {

// $XDG_CONFIG_HOME/autostart; a relative or empty value counts as unset,
// and then ~/.config/autostart.
std::string autostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.config/autostart";
}

// Creates the missing folders of `path`, private to the user as the XDG
// folders are.
int makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

// The folder stands for the Run key: opened, and created when missing.
long openFolder(NativeHandle* key) {
  *key = nullptr;
  const std::string folder = autostartFolder();
  if (folder.empty()) return ENOENT;
  if (const int error = makeFolders(folder)) return error;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  *key = fdHandle(fd);
  return 0;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Written whole under a temporary name, then renamed over the entry, so
// that a reader never sees half a file.
long writeEntry(NativeHandle key, const std::string& name, const std::string& execLine) {
  if (!isPlainFileName(name)) return EINVAL;
  const int folder = handleFd(key);
  const std::string temporary = ".autostart-" + std::to_string(getpid()) + ".tmp";
  unlinkat(folder, temporary.c_str(), 0);  // left behind by an ended run
  UniqueFd file(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file) return errno;
  const bool written = writeAll(file.fd, desktopEntryText(name, execLine)) && fsync(file.fd) == 0;
  const int closed = close(file.release());
  if (!written || closed != 0 || renameat(folder, temporary.c_str(), folder, (name + ".desktop").c_str()) != 0) {
    const int error = errno != 0 ? errno : EIO;
    unlinkat(folder, temporary.c_str(), 0);
    return error;
  }
  return 0;
}

long removeEntry(NativeHandle key, const std::string& name) {
  if (!isPlainFileName(name)) return EINVAL;
  if (unlinkat(handleFd(key), (name + ".desktop").c_str(), 0) == 0) return 0;
  return errno == ENOENT ? kRegistryValueNotFound : errno;
}

}  // namespace

RegistryOps linuxAutostartOps() {
  return RegistryOps{
      openFolder,
      writeEntry,
      removeEntry,
      closeFdHandle,
      desktopExecLine,
  };
}
