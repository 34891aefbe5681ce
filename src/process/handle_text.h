#pragma once
#include <cstddef>
#include <cstdint>

// Window and process handles travel to JavaScript as text: 16 upper-case
// hexadecimal digits, zero-padded, no prefix.
constexpr std::size_t kHandleTextCapacity = 64;

// Writes the 16 digits and a terminator; the rest of `out` is left alone.
void printHandleText(std::uint64_t value, char (&out)[kHandleTextCapacity]);

// Reads a terminated text the way strtoull does in base 16: leading white
// space, one optional sign, an optional 0x / 0X, then hexadecimal digits up to
// the first other character. No digits gives 0, a value past 64 bits gives
// all ones, a minus sign negates modulo 2^64.
std::uint64_t parseHandleText(const char* text);
