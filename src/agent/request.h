#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Request documents are read by key search, not parsed: see readStringField.
// Field texts are byte strings; the empty text stands for absence.

// The bytes between the first quote after the first colon that follows the
// first occurrence of "key" (quoted) and the next quote. No escapes are
// interpreted, nothing is trimmed. Empty when any step finds nothing.
std::string readStringField(const std::string& request, const std::string& key);

// `hwnd` first (when not empty), then every non-empty comma-separated piece
// of `hwnds`, untrimmed, duplicates kept.
std::vector<std::string> readHandleList(const std::string& request);

// Unsigned 32-bit decimal conversion (strtoul rules): leading white space,
// optional sign, digits up to the first other byte. No digit or a value
// above 4294967295 gives nullopt; a minus sign negates modulo 2^32.
std::optional<uint32_t> parseProcessId(const std::string& text);

// Unsigned 64-bit decimal conversion (strtoull rules) without error report:
// no digit gives 0, overflow gives 2^64 - 1, a minus sign negates.
uint64_t parseWindowHandle(const std::string& entry);
