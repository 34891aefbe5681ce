/*
 * Writes the whole document in one fwrite to a createPlainFile stream.
 */
#include "result_file.h"

#include "plain_file.h"

void writeResultFile(const std::u16string& path, const std::string& document) {
  const FilePtr file = createPlainFile(path);
  if (file) std::fwrite(document.data(), 1, document.size(), file.get());
}
