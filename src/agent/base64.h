#pragma once
#include <string>

// Standard-alphabet base64 decoder that never fails: it stops at the first
// byte that is not a base64 digit ("=" and line breaks included) and drops
// leftover bits.
std::string decodeBase64(const std::string& input);
