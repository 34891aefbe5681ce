#pragma once
#include <string>

// UTF-16 text to UTF-8 bytes: no terminator, no byte-order mark; an
// unpaired surrogate becomes U+FFFD. Empty in, empty out.
std::string toUtf8(const std::u16string& text);

// UTF-8 bytes to UTF-16 text (Linux command lines). A byte that does not
// start a well-formed sequence becomes U+FFFD and decoding goes on after it.
std::u16string fromUtf8(const std::string& bytes);
