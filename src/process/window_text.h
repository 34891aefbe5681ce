#pragma once
#include <cstddef>
#include <string>

// Platform texts that arrive as UTF-8 (X11 properties, Linux paths) given
// the shape Windows gives them through a UTF-16 buffer: at most
// `maxUnits` UTF-16 units, converted back to UTF-8. A byte that starts no
// well-formed sequence becomes U+FFFD, and so does a surrogate pair that
// the limit cuts in half (its high half alone).
std::string fitToUtf16Units(const std::string& utf8, std::size_t maxUnits);

// The UTF-16 units the text takes, under the same replacement.
std::size_t utf16Units(const std::string& utf8);
