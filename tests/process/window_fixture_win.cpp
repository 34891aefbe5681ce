// Fixture for the window_bridge tests and benchmark: a GUI program whose
// windows the tests look at from another process.
//
// window_fixture <info-file> [extra hidden windows]
//
// Creates its windows, writes a JSON document with its pid, thread id and
// the windows' handle values (decimal) to <info-file> (complete when it
// appears), then pumps messages until it is ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const wchar_t kClassName[] = L"BridgeFixtureWindow";
const wchar_t kChildClassName[] = L"BridgeFixtureChild";
// Values stored at GWLP_USERDATA: one with the top bit set, one small.
constexpr unsigned long long kMainUserData = 0x8000000000001234ull;
constexpr unsigned long long kSecondUserData = 0x12345678ull;

std::wstring longTitle() {
  const wchar_t pattern[] = L"abcd\u00e9fghij";  // é: two UTF-8 bytes
  std::wstring title;
  for (int i = 0; i < 600; ++i) title += pattern[i % 10];
  return title;
}

HWND topLevel(const wchar_t* title, bool visible) {
  HWND window = CreateWindowExW(0, kClassName, title, WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr && visible) ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

bool registerClass(const wchar_t* name) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

unsigned long long value(HWND window) { return reinterpret_cast<unsigned long long>(window); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const int extra = argc > 2 ? _wtoi(argv[2]) : 0;
  if (!registerClass(kClassName) || !registerClass(kChildClassName)) return 3;

  HWND main = topLevel(L"Fen\u00eatre de test \u2014 a\u00e7\u00e3o \u00fc\u00df \u65e5\u672c", true);
  HWND second = topLevel(L"Second fixture window", true);
  HWND longOne = topLevel(longTitle().c_str(), true);
  HWND hidden = topLevel(L"Hidden fixture window", false);
  HWND untitled = topLevel(L"", true);
  const wchar_t loneSurrogate[] = {L'L', L'o', L'n', L'e', L' ', 0xD83D, L' ', L'h', L'a', L'l', L'f', 0};
  HWND surrogate = topLevel(loneSurrogate, false);
  HWND child = CreateWindowExW(0, kChildClassName, L"Child fixture window", WS_CHILD | WS_VISIBLE, 5, 5,
                               100, 50, main, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND destroyed = topLevel(L"Destroyed fixture window", false);
  if (!main || !second || !longOne || !hidden || !untitled || !surrogate || !child || !destroyed) return 4;
  DestroyWindow(destroyed);
  SetWindowLongPtrW(main, GWLP_USERDATA, static_cast<LONG_PTR>(kMainUserData));
  SetWindowLongPtrW(second, GWLP_USERDATA, static_cast<LONG_PTR>(kSecondUserData));
  for (int i = 0; i < extra; ++i) {
    const std::wstring title = L"Bench window " + std::to_wstring(i);
    if (!topLevel(title.c_str(), false)) return 5;
  }

  const std::wstring path = argv[1];
  const std::wstring partial = path + L".part";
  FILE* out = _wfopen(partial.c_str(), L"wb");
  if (out == nullptr) return 6;
  std::fprintf(out,
               "{\"pid\":%lu,\"threadId\":%lu,\"windows\":{\"main\":%llu,\"second\":%llu,\"long\":%llu,"
               "\"hidden\":%llu,\"untitled\":%llu,\"surrogate\":%llu,\"child\":%llu,\"destroyed\":%llu}}\n",
               GetCurrentProcessId(), GetCurrentThreadId(), value(main), value(second), value(longOne),
               value(hidden), value(untitled), value(surrogate), value(child), value(destroyed));
  std::fclose(out);
  if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return 7;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
