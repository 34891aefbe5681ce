#pragma once
// Which process owns a playback stream, from the process ids its
// properties carry.
#include <cstdint>
#include <optional>
#include <string_view>

// The two process ids a property list may carry; null when absent.
struct OwnerIds {
  const char* stamped;  // "pipewire.sec.pid": set by the server from the socket, not spoofable
  const char* claimed;  // "application.process.id": what the client says about itself
};

// Decimal process id as the sound server writes it: digits only, at most
// 4294967295. Anything else names no process.
std::optional<uint32_t> parseProcessId(std::string_view text);

// Whether the list carries either id: if a stream's own list carries none
// (native PipeWire clients), its client's list is asked instead.
bool carriesOwner(const OwnerIds& ids);

// The owner the list names. The stamped id wins over the claimed one; a
// stamped id that does not read as a process id leaves no owner rather
// than falling back to the claim.
std::optional<uint32_t> ownerOf(const OwnerIds& ids);
