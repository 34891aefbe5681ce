#pragma once
#include <string>

// Writes `document` to the file at `path`, created or emptied, shared for
// reading and writing, byte for byte. A path that cannot be opened, or that
// names anything but nothing or a plain file (see createPlainFile), is
// silently skipped.
void writeResultFile(const std::u16string& path, const std::string& document);
