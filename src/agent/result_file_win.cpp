/*
 * Writes the document through _wfsopen in text mode with _SH_DENYNO, passing the UTF-16 path as
 * wide characters.
 */
#include "result_file.h"

#include <share.h>
#include <stdio.h>

void writeResultFile(const std::u16string& path, const std::string& document) {
  FILE* file = _wfsopen(reinterpret_cast<const wchar_t*>(path.c_str()), L"wt", _SH_DENYNO);
  if (file == nullptr) return;
  fwrite(document.data(), 1, document.size(), file);
  fclose(file);
}
