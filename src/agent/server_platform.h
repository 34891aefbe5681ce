#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The calls the drop-box server makes, as a record of functions so that the
// loop runs against the real system (server_platform_win.cpp,
// server_platform_posix.cpp) or against a stand-in clock and files in tests.

#include "plain_file.h"

// One entry of a directory search: its (long) name and last-write time in
// the platform's units.
struct DirectoryEntry {
  std::u16string name;
  uint64_t lastWriteTime = 0;
};

using EntryFilter = std::function<bool(const DirectoryEntry& entry)>;

struct ServerOps {
  // Between the folder and a file name.
  char16_t separator = u'\\';
  // Searches `pattern` (folder, separator, wildcard name; letter case
  // ignored) and returns the first entry in the platform's listing order
  // that `accept` takes, moving on to the next entry only past refused
  // ones. The search is closed before returning. nullopt when no entry is
  // taken or the search fails.
  std::function<std::optional<DirectoryEntry>(const std::u16string& pattern,
                                              const EntryFilter& accept)>
      findFile;
  // True when the file was removed.
  std::function<bool(const std::u16string& path)> deleteFile;
  // Raw bytes, shared for reading and writing with other processes; null
  // when the file cannot be opened.
  std::function<FilePtr(const std::u16string& path)> openForReading;
  // Created or truncated, raw bytes, shared the same way, and only where
  // the path names nothing or a plain file (createPlainFile); null on
  // failure.
  std::function<FilePtr(const std::u16string& path)> openForWriting;
  // Keeps the folder from being renamed, deleted or swapped for a link for
  // as long as the returned hold lives; null when it cannot be held. Left
  // empty where holding a folder open does not stop that.
  std::function<std::shared_ptr<void>(const std::u16string& folder)> holdFolder;
  // Milliseconds, wrapping at 2^32.
  std::function<uint32_t()> tickCount;
  std::function<void(uint32_t milliseconds)> sleep;
  std::function<uint32_t()> currentProcessId;
  // The dispatcher and the result writer of the rest of the agent.
  std::function<void(const std::string& request, const std::u16string& resultPath)> dispatch;
  std::function<void(const std::u16string& path, const std::string& document)> writeResult;
};

// The running system's file, clock and process calls; dispatch and
// writeResult are left empty (see systemServerOps).
ServerOps platformServerOps();

// platformServerOps with the agent's own dispatcher and result writer.
const ServerOps& systemServerOps();
