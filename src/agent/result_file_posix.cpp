/*
 * Writes the document through fopen in "w" mode, converting the UTF-16 path to UTF-8.
 */
#include "result_file.h"

#include <cstdio>

#include "utf8.h"

void writeResultFile(const std::u16string& path, const std::string& document) {
  FILE* file = std::fopen(toUtf8(path).c_str(), "w");
  if (file == nullptr) return;
  std::fwrite(document.data(), 1, document.size(), file);
  std::fclose(file);
}
