// Opens windows for the agent to act on and writes where they are:
//   actions_windows_fixture <info file> <title>...
// One visible top-level window per title, plus "hiddenParent" (a hidden
// top-level window), "child" (a visible child of it) and "destroyed" (a
// window already gone). A title that begins with "stuck" gets its window
// on a thread of its own that then stops pumping messages, as a hung
// program does. The info file holds "pid <id>" and "<name> <decimal
// handle>" lines; it appears complete, by rename, once every window
// exists. Then the program pumps messages for two minutes at most.
#include <windows.h>

#include <string>

namespace {

HWND makeWindow(const wchar_t* title, DWORD style, HWND parent, int index) {
  return CreateWindowExW(0, L"ActionsFixtureWindow", title, style, 20 + 30 * index, 20 + 30 * index, 240, 160,
                         parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::string line(const std::string& name, HWND window) {
  return name + " " + std::to_string(reinterpret_cast<uintptr_t>(window)) + "\n";
}

struct StuckWindow {
  const wchar_t* title;
  int index;
  HWND window;
  HANDLE created;
};

DWORD WINAPI stuckThread(void* parameter) {
  auto* stuck = static_cast<StuckWindow*>(parameter);
  stuck->window = makeWindow(stuck->title, WS_OVERLAPPEDWINDOW, nullptr, stuck->index);
  ShowWindow(stuck->window, SW_SHOWNA);
  SetEvent(stuck->created);
  Sleep(120000);  // never looks at its messages again
  return 0;
}

// Made on its own thread, which stops pumping once the window is shown.
HWND makeStuckWindow(const wchar_t* title, int index) {
  StuckWindow stuck{title, index, nullptr, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, stuckThread, &stuck, 0, nullptr);
  if (thread != nullptr) {
    WaitForSingleObject(stuck.created, 10000);
    CloseHandle(thread);
  }
  CloseHandle(stuck.created);
  return stuck.window;
}

std::string narrow(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0'; ++text) out += static_cast<char>(*text);  // titles are ASCII
  return out;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 2) return 2;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ActionsFixtureWindow";
  if (RegisterClassW(&windowClass) == 0) return 3;

  std::string info = "pid " + std::to_string(GetCurrentProcessId()) + "\n";
  for (int i = 2; i < argc; ++i) {
    const bool stuck = std::wstring(argv[i]).rfind(L"stuck", 0) == 0;
    info += line(narrow(argv[i]), stuck ? makeStuckWindow(argv[i], i)
                                        : makeWindow(argv[i], WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, i));
  }
  HWND hiddenParent = makeWindow(L"hiddenParent", WS_OVERLAPPEDWINDOW, nullptr, 0);
  info += line("hiddenParent", hiddenParent);
  info += line("child", makeWindow(L"child", WS_CHILD | WS_VISIBLE, hiddenParent, 1));
  HWND destroyed = makeWindow(L"destroyed", WS_OVERLAPPEDWINDOW, nullptr, 0);
  DestroyWindow(destroyed);
  info += line("destroyed", destroyed);

  const std::wstring finalName = argv[1];
  const std::wstring partName = finalName + L".part";
  HANDLE file = CreateFileW(partName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  WriteFile(file, info.data(), static_cast<DWORD>(info.size()), &written, nullptr);
  CloseHandle(file);
  if (!MoveFileExW(partName.c_str(), finalName.c_str(), MOVEFILE_REPLACE_EXISTING)) return 5;

  SetTimer(nullptr, 0, 120000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  return 0;
}
