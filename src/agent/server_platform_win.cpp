/*
 * Supplies the Windows calls behind ServerOps. Directory search uses FindFirstFileW and
 * FindNextFileW, files are opened through _wfsopen shared with other processes, and the folder is
 * held through CreateFileW. The loop's clock comes from GetTickCount and Sleep.
 */
#include <windows.h>

#include <share.h>
#include <stdio.h>

#include "server_platform.h"

namespace {

// Relies on wchar_t being 16 bits on Windows. The pointer stays valid only while text lives.
const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

struct SearchCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};
using SearchHandle = std::unique_ptr<void, SearchCloser>;

DirectoryEntry entryOf(const WIN32_FIND_DATAW& data) {
  // The FILETIME halves are joined into one 64-bit count, with the high part shifted up 32 bits.
  return {reinterpret_cast<const char16_t*>(data.cFileName),
          (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime};
}

std::optional<DirectoryEntry> findFile(const std::u16string& pattern, const EntryFilter& accept) {
  WIN32_FIND_DATAW data;
  const HANDLE first = FindFirstFileW(wide(pattern), &data);
  if (first == INVALID_HANDLE_VALUE) return std::nullopt;
  // Owning the search handle here closes it with FindClose on every return, including when the
  // first entry is taken.
  const SearchHandle search(first);
  do {
    DirectoryEntry entry = entryOf(data);
    if (accept(entry)) return entry;
  } while (FindNextFileW(search.get(), &data));
  return std::nullopt;
}

FilePtr openShared(const std::u16string& path, const wchar_t* mode) {
  return FilePtr(_wfsopen(wide(path), mode, _SH_DENYNO), fclose);
}

// Open with read access to its listing and without delete sharing: while
// the handle lives, the folder cannot be renamed or removed.
std::shared_ptr<void> holdFolder(const std::u16string& folder) {
  // FILE_FLAG_BACKUP_SEMANTICS is required for CreateFileW to return a handle to a directory.
  const HANDLE opened = CreateFileW(wide(folder), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return nullptr;
  return std::shared_ptr<void>(opened, [](HANDLE handle) { CloseHandle(handle); });
}

}  // namespace

ServerOps platformServerOps() {
  ServerOps ops;
  ops.separator = u'\\';
  ops.findFile = findFile;
  ops.deleteFile = [](const std::u16string& path) { return DeleteFileW(wide(path)) != 0; };
  ops.openForReading = [](const std::u16string& path) { return openShared(path, L"rb"); };
  ops.openForWriting = createPlainFile;
  ops.holdFolder = holdFolder;
  // GetTickCount wraps about every 49.7 days. runServer subtracts ticks as unsigned 32-bit values,
  // so the idle time stays right across the wrap.
  ops.tickCount = [] { return static_cast<uint32_t>(GetTickCount()); };
  ops.sleep = [](uint32_t milliseconds) { Sleep(milliseconds); };
  ops.currentProcessId = [] { return static_cast<uint32_t>(GetCurrentProcessId()); };
  return ops;
}
