// The platform work of one enumWindows call without any JavaScript: the
// same calls per window (handle text, window text and class name through
// zeroed buffers into UTF-8, owning process), kept in plain records.
//
// enum_windows_bare <result-file> <repetitions>
// Writes {"windows":N,"perWindowNs":T}, T the median over the repetitions.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "handle_text.h"

namespace {

struct Record {
  char hwnd[kHandleTextCapacity];
  char title[2048];
  char className[1024];
  DWORD processId;
};

struct Walk {
  std::vector<Record>* records;
};

BOOL CALLBACK step(HWND window, LPARAM param) {
  auto& records = *reinterpret_cast<Walk*>(param)->records;
  records.emplace_back();
  Record& r = records.back();
  printHandleText(reinterpret_cast<ULONG_PTR>(window), r.hwnd);
  wchar_t wide[512] = {};
  GetWindowTextW(window, wide, 512);
  ZeroMemory(r.title, sizeof r.title);
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, r.title, sizeof r.title, nullptr, nullptr);
  ZeroMemory(wide, sizeof wide);
  GetClassNameW(window, wide, 512);
  ZeroMemory(r.className, sizeof r.className);
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, r.className, sizeof r.className, nullptr, nullptr);
  r.processId = 0;
  GetWindowThreadProcessId(window, &r.processId);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const int repetitions = std::max(1, _wtoi(argv[2]));
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<Record> records;
  records.reserve(4096);
  std::vector<double> perWindowNs;
  size_t windows = 0;
  for (int i = -2; i < repetitions; ++i) {  // two warm-up walks
    records.clear();
    Walk walk{&records};
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    EnumWindows(step, reinterpret_cast<LPARAM>(&walk));
    QueryPerformanceCounter(&end);
    windows = records.size();
    if (i >= 0 && windows > 0) {
      perWindowNs.push_back(1e9 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) /
                            double(windows));
    }
  }
  if (perWindowNs.empty()) return 3;
  std::sort(perWindowNs.begin(), perWindowNs.end());
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 4;
  std::fprintf(out, "{\"windows\":%zu,\"perWindowNs\":%.1f}\n", windows, perWindowNs[perWindowNs.size() / 2]);
  std::fclose(out);
  return 0;
}
