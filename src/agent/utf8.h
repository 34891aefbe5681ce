#pragma once
#include <string>

// UTF-16 text to UTF-8 bytes: no terminator, no byte-order mark; an
// unpaired surrogate becomes U+FFFD. Empty in, empty out.
std::string toUtf8(const std::u16string& text);
