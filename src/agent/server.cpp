#include "server.h"

#include <algorithm>

#include "dispatch.h"
#include "request.h"
#include "result.h"
#include "result_file.h"

namespace {

std::u16string pathIn(const ServerOps& ops, const std::u16string& folder,
                      const std::u16string& name) {
  return folder + ops.separator + name;
}

// A request file that could not be deleted stays listed; it is passed over
// while its name and last-write time stay the same, so it is served once
// and does not keep the server from going idle. A new file under that name
// (another write time) is served again.
void rememberIfKept(std::vector<DirectoryEntry>& kept, const DirectoryEntry& entry, bool deleted) {
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](const DirectoryEntry& old) { return old.name == entry.name; }),
             kept.end());
  if (!deleted) kept.push_back(entry);
}

}  // namespace

std::u16string requestIdFromName(const std::u16string& name) {
  const std::u16string stem = name.substr(0, name.find(u'.'));
  const std::u16string prefix = u"request-";
  if (stem.compare(0, prefix.size(), prefix) == 0) return stem.substr(prefix.size());
  return stem;
}

void writeServerMarkers(const ServerOps& ops, const std::u16string& folder) {
  FilePtr ready = ops.openForWriting(pathIn(ops, folder, u"ready"));
  if (ready) std::fputc('1', ready.get());
  FilePtr pid = ops.openForWriting(pathIn(ops, folder, u"pid"));
  if (pid) std::fputs(std::to_string(ops.currentProcessId()).c_str(), pid.get());
  // The pid digits reach the disk before the "1" that tells the host to go.
  pid.reset();
  ready.reset();
}

PendingRequest findNextRequest(const ServerOps& ops, const std::u16string& folder,
                               const std::vector<DirectoryEntry>& passOver,
                               DirectoryEntry* found) {
  const auto notPassedOver = [&](const DirectoryEntry& entry) {
    return std::none_of(passOver.begin(), passOver.end(), [&](const DirectoryEntry& kept) {
      return kept.name == entry.name && kept.lastWriteTime == entry.lastWriteTime;
    });
  };
  const std::optional<DirectoryEntry> entry =
      ops.findFile(pathIn(ops, folder, u"request-*.json"), notPassedOver);
  if (!entry) return {};
  if (found != nullptr) *found = *entry;
  return {pathIn(ops, folder, entry->name), requestIdFromName(entry->name)};
}

std::optional<std::string> readOpenableRequestFile(const ServerOps& ops, const std::u16string& path) {
  const FilePtr file = ops.openForReading(path);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, count);
  return bytes;
}

std::string readRequestFile(const ServerOps& ops, const std::u16string& path) {
  return readOpenableRequestFile(ops, path).value_or(std::string());
}

void runServer(const ServerOps& ops, const std::u16string& folder) {
  // Held for the whole run, so that what the agent writes there cannot be
  // sent elsewhere by renaming the folder or putting a link in its place.
  const std::shared_ptr<void> held = ops.holdFolder ? ops.holdFolder(folder) : nullptr;
  writeServerMarkers(ops, folder);
  const std::u16string readyPath = pathIn(ops, folder, u"ready");
  uint32_t idleStart = ops.tickCount();
  std::vector<DirectoryEntry> kept;
  // Files that could not be opened since the last pause: looked at again
  // only after the next one, so that such a file makes no busy loop.
  std::vector<DirectoryEntry> unopened;
  bool lookedAgain = false;
  for (;;) {
    DirectoryEntry entry;
    std::vector<DirectoryEntry> passOver = kept;
    passOver.insert(passOver.end(), unopened.begin(), unopened.end());
    const PendingRequest pending = findNextRequest(ops, folder, passOver, &entry);
    if (pending.requestPath.empty()) {
      const uint32_t idle = static_cast<uint32_t>(ops.tickCount() - idleStart);
      if (idle > kServerIdleLimitMs) {
        // Files passed over since the last pause get one more look first:
        // one may have become readable meanwhile (during a long action or
        // a clock jump), and it would be left unanswered.
        if (!unopened.empty() && !lookedAgain) {
          unopened.clear();
          lookedAgain = true;
          continue;
        }
        ops.deleteFile(readyPath);
        return;
      }
      ops.sleep(kServerPollMs);
      unopened.clear();
      lookedAgain = false;
      continue;
    }
    const uint32_t foundAt = ops.tickCount();
    // A file that cannot be opened (held without sharing, say) was never
    // read: it is neither answered nor deleted, and keeps no one from idling.
    const std::optional<std::string> bytes = readOpenableRequestFile(ops, pending.requestPath);
    if (!bytes) {
      unopened.push_back(entry);
      continue;
    }
    const std::string& request = *bytes;
    const std::u16string resultPath = pathIn(ops, folder, u"result-" + pending.requestId + u".json");
    rememberIfKept(kept, entry, ops.deleteFile(pending.requestPath));
    if (readStringField(request, "action") == "quit") {
      ops.writeResult(resultPath, successResult());
      ops.deleteFile(readyPath);
      return;
    }
    ops.dispatch(request, resultPath);
    // The idle time counts from when this request was found; the next
    // search follows at once so that waiting requests go back to back.
    idleStart = foundAt;
    lookedAgain = false;
  }
}

const ServerOps& systemServerOps() {
  static const ServerOps ops = [] {
    ServerOps system = platformServerOps();
    system.dispatch = [](const std::string& request, const std::u16string& resultPath) {
      dispatchRequest(request, resultPath);
    };
    system.writeResult = writeResultFile;
    return system;
  }();
  return ops;
}

void runServer(const std::u16string& folder) { runServer(systemServerOps(), folder); }

void writeServerMarkers(const std::u16string& folder) {
  writeServerMarkers(systemServerOps(), folder);
}

PendingRequest findNextRequest(const std::u16string& folder) {
  return findNextRequest(systemServerOps(), folder, {});
}

std::string readRequestFile(const std::u16string& path) {
  return readRequestFile(systemServerOps(), path);
}
