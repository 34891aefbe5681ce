#pragma once
#include <cstddef>
#include <string>

// UTF-8 one code point at a time, for the agent and the addons alike.

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at bytes[i] and the bytes it takes. A byte
// that starts no well-formed sequence (a stray continuation, an overlong
// form, a surrogate, a value past U+10FFFF, a sequence cut short) gives
// U+FFFD over that one byte.
char32_t decodeUtf8At(const std::string& bytes, std::size_t i, std::size_t* length);

// Appends the code point's UTF-8 bytes.
void appendUtf8(char32_t c, std::string& out);
