/*
 * Reads fields from request text by plain key search and converts decimal field text to process
 * ids and window handles. Both conversions share one digit scanner whose value never wraps.
 */
#include "request.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct DecimalScan {
  bool negative = false;
  bool anyDigit = false;
  bool overflow = false;  // beyond `limit`
  uint64_t value = 0;
};

DecimalScan scanDecimal(const std::string& text, uint64_t limit) {
  DecimalScan scan;
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    scan.negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    scan.anyDigit = true;
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Taking the digit only while value <= (limit - digit) / 10 keeps value*10 + digit within
    // limit without overflowing. With limit 4294967295 and value 429496729, digit 5 gives
    // 4294967295 but digit 6 sets overflow, and later digits leave value unchanged.
    if (scan.overflow || scan.value > (limit - digit) / 10) {
      scan.overflow = true;
    } else {
      scan.value = scan.value * 10 + digit;
    }
  }
  return scan;
}

}  // namespace

std::string readStringField(const std::string& request, const std::string& key) {
  const std::string needle = "\"" + key + "\"";
  const size_t keyAt = request.find(needle);
  if (keyAt == std::string::npos) return {};
  const size_t colon = request.find(':', keyAt);
  if (colon == std::string::npos) return {};
  const size_t open = request.find('"', colon);
  if (open == std::string::npos) return {};
  const size_t close = request.find('"', open + 1);
  if (close == std::string::npos) return {};
  return request.substr(open + 1, close - open - 1);
}

std::vector<std::string> readHandleList(const std::string& request) {
  std::vector<std::string> handles;
  std::string single = readStringField(request, "hwnd");
  if (!single.empty()) handles.push_back(std::move(single));
  const std::string several = readStringField(request, "hwnds");
  size_t start = 0;
  // Using <= lets the piece after the last comma through. Empty pieces are skipped, so "1,,2,"
  // yields "1" and "2", and an empty hwnds yields nothing.
  while (start <= several.size()) {
    size_t comma = several.find(',', start);
    if (comma == std::string::npos) comma = several.size();
    if (comma > start) handles.push_back(several.substr(start, comma - start));
    start = comma + 1;
  }
  return handles;
}

std::optional<uint32_t> parseProcessId(const std::string& text) {
  const DecimalScan scan = scanDecimal(text, UINT32_MAX);
  if (!scan.anyDigit || scan.overflow) return std::nullopt;
  const uint32_t value = static_cast<uint32_t>(scan.value);
  // The magnitude is checked before the sign, so "-1" yields 4294967295 while "-4294967296" yields
  // nullopt.
  return scan.negative ? static_cast<uint32_t>(0u - value) : value;
}

uint64_t parseWindowHandle(const std::string& entry) {
  const DecimalScan scan = scanDecimal(entry, UINT64_MAX);
  if (!scan.anyDigit) return 0;
  // Overflow is tested before the sign, so a too-long negative number also gives 2^64 - 1.
  if (scan.overflow) return UINT64_MAX;
  return scan.negative ? 0 - scan.value : scan.value;
}
