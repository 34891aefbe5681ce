#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server_platform.h"

// Drop-box server: the host drops "request-*.json" files into a folder and
// the agent answers each in "result-" + id + ".json", announcing itself
// with the "ready" and "pid" files.

constexpr uint32_t kServerPollMs = 100;
constexpr uint32_t kServerIdleLimitMs = 600000;

// The outcome of one search; both fields empty when no request is waiting.
struct PendingRequest {
  std::u16string requestPath;
  std::u16string requestId;
};

// Serves `folder` until a "quit" request or more than kServerIdleLimitMs
// without a request.
void runServer(const std::u16string& folder);
void runServer(const ServerOps& ops, const std::u16string& folder);

// Writes "ready" (the byte 1) and "pid" (decimal process id) so that the 1
// reaches the disk last. Failures are not reported.
void writeServerMarkers(const std::u16string& folder);
void writeServerMarkers(const ServerOps& ops, const std::u16string& folder);

// The first "request-*.json" entry the platform lists.
PendingRequest findNextRequest(const std::u16string& folder);
// The same, passing over entries that match one in `passOver` by name and
// last-write time. `found` (when not null) receives the entry taken.
PendingRequest findNextRequest(const ServerOps& ops, const std::u16string& folder,
                               const std::vector<DirectoryEntry>& passOver,
                               DirectoryEntry* found = nullptr);

// The whole file as raw bytes; empty when it cannot be opened.
std::string readRequestFile(const std::u16string& path);
std::string readRequestFile(const ServerOps& ops, const std::u16string& path);
// The same, but nullopt when the file cannot be opened, so that an empty
// file and one that was never read are told apart.
std::optional<std::string> readOpenableRequestFile(const ServerOps& ops, const std::u16string& path);

// The name up to its first ".", less a leading "request-" (case counts).
std::u16string requestIdFromName(const std::u16string& name);
