// The request id cut from a request file's name: the name up to its first
// ".", less a leading "request-" (case counts). The answer's name,
// "result-" + id + ".json", holds one dot.
#include <algorithm>
#include <cstdint>
#include <string>

#include "check.h"
#include "server.h"

namespace {

std::u16string modelId(const std::u16string& name) {
  std::u16string stem;
  for (char16_t c : name) {
    if (c == u'.') break;
    stem += c;
  }
  const std::u16string prefix = u"request-";
  if (stem.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), stem.begin())) {
    return stem.substr(prefix.size());
  }
  return stem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names come as UTF-16 units; a leading byte 1 asks for the usual
  // "request-" prefix so that the cut is tried often.
  std::u16string name = size > 0 && data[0] == 1 ? u"request-" : u"";
  for (size_t i = size > 0 && data[0] == 1 ? 1 : 0; i + 1 < size; i += 2) {
    name += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  }
  const std::u16string id = requestIdFromName(name);
  CHECK(id == modelId(name), shownBytes(name) + " gave " + shownBytes(id));
  CHECK(id.find(u'.') == std::u16string::npos, shownBytes(name));
  const std::u16string result = u"result-" + id + u".json";
  CHECK(result.find(u'.') == result.size() - 5, shownBytes(name));
  return 0;
}
