#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "plain_file.h"

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

FilePtr createPlainFile(const std::u16string& path) {
  FilePtr none(nullptr, std::fclose);
  // Opened, not yet emptied: a link is opened as itself, not followed.
  const HANDLE opened = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return none;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  FileHandle file(opened);
  // Both fail on a device or a pipe. (GetFileInformationByHandle would
  // also read the volume, several times slower under Wine.)
  FILE_ATTRIBUTE_TAG_INFO kind;
  FILE_STANDARD_INFO links;
  if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &kind, sizeof kind) ||
      !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &links, sizeof links)) {
    return none;
  }
  if (kind.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return none;
  if (links.Directory || links.NumberOfLinks > 1) return none;
  // A hidden or system file is left alone, as a create-always open would.
  if (existed && (kind.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) return none;
  if (!SetEndOfFile(file.get())) return none;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_BINARY | _O_WRONLY);
  if (descriptor == -1) return none;
  file.release();  // owned by the descriptor from here
  std::FILE* stream = _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    _close(descriptor);
    return none;
  }
  return FilePtr(stream, std::fclose);
}
