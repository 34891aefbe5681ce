#pragma once
// A small JSON reader for checking result documents byte by byte: strict
// RFC 8259 syntax over bytes. Bytes from 0x20 up are taken as they are
// inside strings (a host that decodes the file first sees the same
// structure); escapes are decoded to UTF-8, a lone surrogate to its
// three-byte form.
#include <map>
#include <optional>
#include <string>
#include <vector>

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  std::string text;  // String: decoded bytes; Number: its source text
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order
};

// The whole text as one value with nothing but white space around it.
std::optional<JsonValue> parseJson(const std::string& text);

// The bytes between the quotes of a JSON string, decoded; nullopt when
// they are not valid string content.
std::optional<std::string> decodeJsonStringContent(const std::string& content);
