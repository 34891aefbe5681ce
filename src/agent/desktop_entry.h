#pragma once
#include <string>

// The autostart entry on Linux desktops: a desktop file named
// <name>.desktop in the user's autostart folder.

// A name that makes one plain file name: not empty, no slash, no NUL, and
// not "." or "..".
bool isPlainFileName(const std::string& name);

// The Exec command line: `exePath` as one quoted argument (a backslash
// before each double quote, backtick, dollar sign and backslash; a percent
// sign doubled), then one space and `args` as given, when there are any.
std::string desktopExecLine(const std::string& exePath, const std::string& args);

// The whole file: the [Desktop Entry] group with Type=Application, Name and
// Exec, their values escaped as desktop-file strings.
std::string desktopEntryText(const std::string& name, const std::string& execLine);
