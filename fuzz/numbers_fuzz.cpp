// Process id and window handle conversions against the C library's strtoull
// in base 10 (the conversions the agent's texts follow): white space, one
// sign, digits up to the first other byte. A process id fails without a
// digit or past 4294967295; a handle never fails.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "check.h"
#include "request.h"

namespace {

struct Converted {
  bool anyDigit;
  bool outOfRange;
  bool negative;
  unsigned long long value;  // as strtoull gives it
};

Converted convert(const std::string& text) {
  // A zero byte ends the number as any other non-digit does.
  const std::string terminated = text.substr(0, text.find('\0'));
  const char* start = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(start, &end, 10);
  const size_t first = terminated.find_first_not_of(" \t\n\v\f\r");
  return {end != start, errno == ERANGE,
          first != std::string::npos && terminated[first] == '-', value};
}

std::optional<uint32_t> modelProcessId(const std::string& text) {
  const Converted c = convert(text);
  if (!c.anyDigit || c.outOfRange) return std::nullopt;
  const unsigned long long magnitude = c.negative ? 0ULL - c.value : c.value;
  if (magnitude > UINT32_MAX) return std::nullopt;
  const uint32_t value = static_cast<uint32_t>(magnitude);
  return c.negative ? static_cast<uint32_t>(0u - value) : value;
}

std::string shown(const std::optional<uint32_t>& value) {
  return value ? std::to_string(*value) : "failure";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::optional<uint32_t> pid = parseProcessId(text);
  const std::optional<uint32_t> expectedPid = modelProcessId(text);
  CHECK(pid == expectedPid,
        shownBytes(text) + " gave " + shown(pid) + ", expected " + shown(expectedPid));

  const uint64_t handle = parseWindowHandle(text);
  const Converted c = convert(text);
  CHECK(handle == c.value, shownBytes(text) + " gave " + std::to_string(handle));

  // A value the host prints in decimal reads back as itself.
  uint64_t value = 0;
  std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
  CHECK(parseWindowHandle(std::to_string(value)) == value, std::to_string(value));
  const uint32_t low = static_cast<uint32_t>(value);
  CHECK(parseProcessId(std::to_string(low)) == std::optional<uint32_t>(low), std::to_string(low));
  return 0;
}
