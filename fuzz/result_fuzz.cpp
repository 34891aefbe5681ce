// Result documents against a model of their bytes. The fuzz input is a
// request document; its handle list becomes the failed list, as a window
// action that fails every handle would write it. Every failed-list document
// parses as JSON, and an item that is valid JSON string content comes back
// as its decoded self. Messages keep their escaping (backslash, quote, line
// feed), so an error document parses whenever its message holds no other
// control byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "json_model.h"
#include "request.h"
#include "result.h"

namespace {

// Codes one run may carry; the index is taken from the input, so every entry can be reached.
const char* const kCodes[] = {"HIDE_FAILED", "SHOW_FAILED", "INVALID_ARGS", "UNKNOWN_ACTION",
                              "REGISTRY_ERROR"};

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the valid JSON escape that starts at `at` (a backslash), or 0.
size_t escapeLength(const std::string& item, size_t at) {
  // A backslash at the very end has nothing after it and gives 0, so modelItem doubles it.
  if (at + 1 >= item.size()) return 0;
  const char next = item[at + 1];
  if (std::string("\"\\/bfnrt").find(next) != std::string::npos) return 2;
  if (next == 'u' && at + 5 < item.size() && isHex(item[at + 2]) && isHex(item[at + 3]) &&
      isHex(item[at + 4]) && isHex(item[at + 5])) {
    return 6;
  }
  return 0;
}

std::string modelItem(const std::string& item) {
  std::string out;
  for (size_t i = 0; i < item.size();) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    if (c == '\\') {
      const size_t length = escapeLength(item, i);
      out += length > 0 ? item.substr(i, length) : "\\\\";
      i += length > 0 ? length : 1;
      continue;
    }
    if (c < 0x20) {
      switch (c) {
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default: {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        }
      }
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string modelFailedList(const std::string& code, const std::vector<std::string>& items) {
  // Expected key order is success, code, failed, with each item quoted and comma-separated.
  std::string doc = "{\"success\":false,\"code\":\"" + code + "\",\"failed\":[";
  for (size_t i = 0; i < items.size(); ++i) doc += (i > 0 ? ",\"" : "\"") + modelItem(items[i]) + "\"";
  return doc + "]}";
}

std::string modelError(const std::string& code, const std::string& message) {
  std::string escaped;
  // Only backslash, quote and line feed are escaped; other control bytes stay raw, which is why
  // checkError parses only messages without them.
  for (char c : message) {
    escaped += c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\n' ? "\\n" : std::string(1, c);
  }
  return "{\"success\":false,\"code\":\"" + code + "\",\"message\":\"" + escaped + "\"}";
}

// Scans members in order; the first matching name wins, and nullptr means the key is absent.
const JsonValue* member(const JsonValue& object, const std::string& key) {
  for (const auto& [name, value] : object.members) {
    if (name == key) return &value;
  }
  return nullptr;
}

void checkFailedList(const std::string& code, const std::vector<std::string>& items) {
  const std::string doc = failedListResult(code, items);
  CHECK(doc == modelFailedList(code, items), "document " + shownBytes(doc));
  // The model writes byte 0x0A as \n, so no raw line feed may remain.
  CHECK(doc.find('\n') == std::string::npos, shownBytes(doc));

  const std::optional<JsonValue> parsed = parseJson(doc);
  CHECK(parsed && parsed->kind == JsonValue::Object, "does not parse: " + shownBytes(doc));
  // Exactly three members rules out any extra key beside success, code and failed.
  CHECK(parsed->members.size() == 3, shownBytes(doc));
  const JsonValue* success = member(*parsed, "success");
  const JsonValue* parsedCode = member(*parsed, "code");
  const JsonValue* failed = member(*parsed, "failed");
  CHECK(success && success->kind == JsonValue::Bool && !success->boolean, shownBytes(doc));
  CHECK(parsedCode && parsedCode->text == code, shownBytes(doc));
  CHECK(failed && failed->kind == JsonValue::Array && failed->items.size() == items.size(),
        shownBytes(doc));
  for (size_t i = 0; i < items.size(); ++i) {
    const std::optional<std::string> decoded = decodeJsonStringContent(items[i]);
    // Items that are not valid JSON string content are checked only by the byte comparison above.
    if (!decoded) continue;
    // Valid JSON string content round-trips: the same bytes, the same text.
    CHECK(modelItem(items[i]) == items[i], shownBytes(items[i]));
    CHECK(failed->items[i].text == *decoded, shownBytes(items[i]));
  }
}

void checkError(const std::string& code, const std::string& message) {
  const std::string doc = errorResult(code, message);
  CHECK(doc == modelError(code, message), "document " + shownBytes(doc));
  bool plain = true;
  // Bytes are taken unsigned, so bytes of 0x80 and above count as plain.
  for (unsigned char c : message) plain = plain && (c >= 0x20 || c == '\n');
  if (!plain) return;
  const std::optional<JsonValue> parsed = parseJson(doc);
  CHECK(parsed, "does not parse: " + shownBytes(doc));
  const JsonValue* text = member(*parsed, "message");
  CHECK(text && text->kind == JsonValue::String && text->text == message, shownBytes(doc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static runs this once per process, so the success document is checked on the
  // first input only.
  static const bool successChecked = [] {
    const std::string doc = successResult();
    CHECK(doc == "{\"success\":true}", doc);
    const std::optional<JsonValue> parsed = parseJson(doc);
    CHECK(parsed && parsed->members.size() == 1 && parsed->members[0].second.boolean, doc);
    return true;
  }();
  (void)successChecked;

  FuzzedDataProvider input(data, size);
  // The code index, a message of at most 64 bytes, then the rest as the request; a short input
  // leaves later parts empty.
  const std::string code = kCodes[input.ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)];
  const std::string message = input.ConsumeRandomLengthString(64);
  const std::string request = input.ConsumeRemainingBytesAsString();

  // The handle list parsed from the request stands in for the handles that failed.
  checkFailedList(code, readHandleList(request));
  checkError(code, message);
  return 0;
}
