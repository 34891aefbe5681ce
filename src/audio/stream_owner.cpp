/*
 * Reads an owner process id from a stream's properties as strict decimal text, taking the stamped
 * id before the claimed one.
 */
#include "stream_owner.h"

std::optional<uint32_t> parseProcessId(std::string_view text) {
  // Ten digits cannot overflow uint64_t; the value is then checked against UINT32_MAX, so
  // 4294967296 is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool carriesOwner(const OwnerIds& ids) { return ids.stamped != nullptr || ids.claimed != nullptr; }

std::optional<uint32_t> ownerOf(const OwnerIds& ids) {
  if (ids.stamped != nullptr) return parseProcessId(ids.stamped);
  if (ids.claimed != nullptr) return parseProcessId(ids.claimed);
  return std::nullopt;
}
