#pragma once
#include <cstdio>
#include <memory>
#include <string>

// An open file; the deleter closes it (std::fclose unless a test says
// otherwise), which is when buffered content reaches the disk.
using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens `path` for writing raw bytes, created when it names nothing and
// emptied when it names a plain file, shared for reading and writing. The
// agent often runs elevated and writes into folders that other programs of
// the user can write to, so it refuses anything else there: a symbolic
// link, a junction or other reparse point, a file with more than one hard
// link, a folder or a device. The checks are made on the opened handle,
// before anything is emptied or written. Null when refused or not opened.
FilePtr createPlainFile(const std::u16string& path);
