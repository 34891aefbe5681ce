/*
 * Encodes UTF-16 to UTF-8 with two WideCharToMultiByte calls: the first measures the output and
 * the second fills a buffer of that size.
 */
#include "utf8.h"

#include <windows.h>

std::string toUtf8(const std::u16string& text) {
  if (text.empty()) return {};
  // wchar_t is 16 bits on Windows, so the same units are passed as they are.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  // A failed measurement yields an empty string.
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), size, nullptr, nullptr);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}
