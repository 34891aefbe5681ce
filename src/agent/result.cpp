/*
 * Builds the agent's JSON result documents by string concatenation, with separate escaping for
 * error messages and for failed-list items.
 */
#include "result.h"

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the valid JSON escape that starts at `text[at]` (a backslash),
// or 0 when none does.
size_t escapeLengthAt(const std::string& text, size_t at) {
  // A backslash at the very end has no following character, so it counts as no escape and is
  // doubled.
  if (at + 1 >= text.size()) return 0;
  switch (text[at + 1]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return 2;
    case 'u':
      if (at + 6 > text.size()) return 0;
      for (size_t k = at + 2; k < at + 6; ++k) {
        if (!isHexDigit(text[k])) return 0;
      }
      return 6;
    default:
      return 0;
  }
}

}  // namespace

std::string successResult() { return "{\"success\":true}"; }

std::string errorResult(const std::string& code, const std::string& message) {
  std::string doc = "{\"success\":false,\"code\":\"" + code + "\",\"message\":\"";
  for (char c : message) {
    switch (c) {
      case '\\': doc += "\\\\"; break;
      case '"': doc += "\\\""; break;
      case '\n': doc += "\\n"; break;
      default: doc += c;
    }
  }
  doc += "\"}";
  return doc;
}

std::string failedListResult(const std::string& code, const std::vector<std::string>& items) {
  std::string doc = "{\"success\":false,\"code\":\"" + code + "\",\"failed\":[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) doc += ',';
    doc += '"';
    doc += escapeFailedItem(items[i]);
    doc += '"';
  }
  doc += "]}";
  return doc;
}

std::string escapeFailedItem(const std::string& item) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(item.size());
  for (size_t i = 0; i < item.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    if (c == '\\') {
      const size_t length = escapeLengthAt(item, i);
      if (length == 0) {
        out += "\\\\";
      } else {
        out.append(item, i, length);
        i += length - 1;
      }
      continue;
    }
    // Compared as unsigned, bytes from 0x80 up pass unchanged, along with 0x7f.
    if (c >= 0x20) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  return out;
}
