#include "result.h"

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
    doc += items[i];
    doc += '"';
  }
  doc += "]}";
  return doc;
}
