// The key search and the handle list against a model that walks the text
// byte by byte: the first quoted key, then the first colon, then the text
// between the next two quotes; hwnd first, then the non-empty comma pieces
// of hwnds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "request.h"

namespace {

const char* const kKeys[] = {"action", "hwnd", "hwnds", "pid", "processName", "mode",
                             "enable", "exePath", "args", "name"};

std::string modelField(const std::string& text, const std::string& key) {
  const std::string needle = "\"" + key + "\"";
  size_t at = std::string::npos;
  for (size_t i = 0; i + needle.size() <= text.size() && at == std::string::npos; ++i) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) same = text[i + k] == needle[k];
    if (same) at = i;
  }
  if (at == std::string::npos) return "";
  enum { SeekColon, SeekOpen, InValue } state = SeekColon;
  std::string value;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (state == SeekColon) {
      if (c == ':') state = SeekOpen;
    } else if (state == SeekOpen) {
      if (c == '"') state = InValue;
    } else if (c == '"') {
      return value;
    } else {
      value += c;
    }
  }
  return "";
}

std::vector<std::string> modelHandles(const std::string& text) {
  std::vector<std::string> out;
  const std::string single = modelField(text, "hwnd");
  if (!single.empty()) out.push_back(single);
  std::string piece;
  for (char c : modelField(text, "hwnds") + ",") {
    if (c != ',') {
      piece += c;
    } else if (!piece.empty()) {
      out.push_back(piece);
      piece.clear();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string ownKey = input.ConsumeRandomLengthString(12);
  const std::string text = input.ConsumeRemainingBytesAsString();

  std::vector<std::string> keys(std::begin(kKeys), std::end(kKeys));
  keys.push_back(ownKey);
  for (const std::string& key : keys) {
    const std::string field = readStringField(text, key);
    CHECK(field == modelField(text, key),
          "key " + shownBytes(key) + " in " + shownBytes(text) + " gave " + shownBytes(field));
    CHECK(field.find('"') == std::string::npos, shownBytes(text));
  }

  const std::vector<std::string> handles = readHandleList(text);
  CHECK(handles == modelHandles(text), shownBytes(text));
  for (size_t i = 0; i < handles.size(); ++i) {
    CHECK(!handles[i].empty(), shownBytes(text));
    // Only the hwnd entry, which comes first, may hold a comma.
    CHECK(i == 0 || handles[i].find(',') == std::string::npos, shownBytes(text));
  }
  return 0;
}
