/*
 * Builds the text of a Linux autostart desktop file in two layers. desktopExecLine quotes the
 * executable for the Exec field, and desktopEntryText then escapes each value as a desktop-file
 * string.
 */
#include "desktop_entry.h"

namespace {

// Escapes of string values, undone by readers before the Exec quoting is.
std::string escapeValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      // Backslashes are doubled, so the path /opt/a"b, written as "/opt/a\"b" in the Exec line, is
      // stored as "/opt/a\\"b" in the file.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string desktopExecLine(const std::string& exePath, const std::string& args) {
  std::string line = "\"";
  for (const char c : exePath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
    if (c == '%') line += '%';
    line += c;
  }
  line += '"';
  if (!args.empty()) line += " " + args;
  return line;
}

std::string desktopEntryText(const std::string& name, const std::string& execLine) {
  return "[Desktop Entry]\nType=Application\nName=" + escapeValue(name) + "\nExec=" + escapeValue(execLine) +
         "\n";
}
