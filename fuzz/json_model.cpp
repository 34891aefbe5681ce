/*
 * Parses JSON by recursive descent over bytes, with one Reader holding the text and a cursor `at`
 * that every method moves forward. parseJson reads a single value and then allows only white space
 * up to the end. decodeJsonStringContent puts quotes around its input and runs only the string
 * reader, which must stop exactly at the added closing quote. Any failure makes the whole parse
 * fail, so where `at` stands after a failed step is never read again.
 */
#include "json_model.h"

namespace {

// The text is held by reference, so it must outlive the Reader.
struct Reader {
  const std::string& text;
  size_t at = 0;

  bool done() const { return at >= text.size(); }
  // Returns '\0' at the end, so every character test fails there without a separate bounds check.
  char peek() const { return done() ? '\0' : text[at]; }

  void skipSpace() {
    while (!done() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  }

  // `at` moves only on a match, which lets value try true, false and null in turn from the same
  // place.
  bool literal(const char* word) {
    const std::string expected = word;
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Needs exactly four hex digits, e.g. "00e9" gives 233; on failure `at` is left where it was.
  std::optional<unsigned> fourHex() {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex(text[at + i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    at += 4;
    return value;
  }

  // Example: 0xE9 becomes C3 A9. A lone surrogate such as 0xD800 falls in the three-byte branch
  // (ED A0 80), and a combined pair reaches at most 0x10FFFF.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // After the opening quote; consumes the closing one.
  std::optional<std::string> stringBody() {
    std::string out;
    while (!done()) {
      const unsigned char c = static_cast<unsigned char>(text[at++]);
      if (c == '"') return out;
      // Raw control bytes are rejected; bytes from 0x80 up pass unchanged, with no UTF-8 check.
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (done()) return std::nullopt;
      const char escape = text[at++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<unsigned> code = fourHex();
          if (!code) return std::nullopt;
          // A high surrogate followed by an escaped low one is one code point.
          if (*code >= 0xD800 && *code < 0xDC00 && text.compare(at, 2, "\\u") == 0) {
            const size_t back = at;
            at += 2;
            const std::optional<unsigned> low = fourHex();
            if (low && *low >= 0xDC00 && *low < 0xE000) {
              code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              // Rewinds so the next escape is read on its own in the next turn, and the high
              // surrogate is written alone.
              at = back;
            }
          }
          appendUtf8(out, *code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // Text that ends before a closing quote is not a string.
    return std::nullopt;
  }

  // Minus sign, then either a single 0 or digits starting at 1, then an optional fraction and
  // exponent, each needing at least one digit. With "01" only "0" is taken, and the leftover "1"
  // makes the caller fail. The text is kept, not converted.
  bool number(JsonValue& value) {
    const size_t start = at;
    if (peek() == '-') ++at;
    if (peek() == '0') {
      ++at;
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++at;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++at;
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++at;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at;
      if (peek() == '+' || peek() == '-') ++at;
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++at;
    }
    value.kind = JsonValue::Number;
    value.text = text.substr(start, at - start);
    return true;
  }

  bool value(JsonValue& out, int depth) {
    // Caps recursion: a value more than 64 levels below the top fails.
    if (depth > 64) return false;
    skipSpace();
    const char c = peek();
    if (c == '{') {
      ++at;
      out.kind = JsonValue::Object;
      skipSpace();
      if (peek() == '}') return ++at, true;
      for (;;) {
        skipSpace();
        if (peek() != '"') return false;
        ++at;
        std::optional<std::string> key = stringBody();
        if (!key) return false;
        skipSpace();
        if (peek() != ':') return false;
        ++at;
        JsonValue member;
        if (!value(member, depth + 1)) return false;
        // Repeated keys are all kept, in document order.
        out.members.emplace_back(std::move(*key), std::move(member));
        skipSpace();
        if (peek() == ',') { ++at; continue; }
        if (peek() == '}') return ++at, true;
        return false;
      }
    }
    if (c == '[') {
      ++at;
      out.kind = JsonValue::Array;
      skipSpace();
      if (peek() == ']') return ++at, true;
      for (;;) {
        JsonValue item;
        if (!value(item, depth + 1)) return false;
        out.items.push_back(std::move(item));
        skipSpace();
        if (peek() == ',') { ++at; continue; }
        if (peek() == ']') return ++at, true;
        return false;
      }
    }
    if (c == '"') {
      ++at;
      std::optional<std::string> body = stringBody();
      if (!body) return false;
      out.kind = JsonValue::String;
      out.text = std::move(*body);
      return true;
    }
    if (literal("true")) { out.kind = JsonValue::Bool; out.boolean = true; return true; }
    // boolean already defaults to false.
    if (literal("false")) { out.kind = JsonValue::Bool; return true; }
    if (literal("null")) { out.kind = JsonValue::Null; return true; }
    // Anything else must be a number; number itself rejects what fits no rule.
    return number(out);
  }
};

}  // namespace

std::optional<JsonValue> parseJson(const std::string& text) {
  Reader reader{text};
  JsonValue value;
  if (!reader.value(value, 0)) return std::nullopt;
  reader.skipSpace();
  // Trailing text after the value, e.g. "1 2", fails.
  if (!reader.done()) return std::nullopt;
  return value;
}

std::optional<std::string> decodeJsonStringContent(const std::string& content) {
  const std::string quoted = "\"" + content + "\"";
  Reader reader{quoted};
  // Starts just after the added quote. Requiring done() rejects an unescaped quote inside the
  // content: for a"b the string ends after a, with "b" still unread.
  reader.at = 1;
  std::optional<std::string> body = reader.stringBody();
  if (!body || !reader.done()) return std::nullopt;
  return body;
}
