#pragma once
#include <string>

// Writes `document` to the file at `path` (created or truncated, shared for
// reading and writing). On Windows the file is in text mode, so a line
// feed is stored as CR LF. A file that cannot be opened is silently skipped.
void writeResultFile(const std::u16string& path, const std::string& document);
