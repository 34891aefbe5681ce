/*
 * Binds the agent's platform record to Win32 calls. Request text arrives as UTF-8 and is widened
 * before each registry call. Window ids travel as 64-bit integers and are cast back to HWND. The
 * record is a function-local static, built on first use and shared by every later call.
 */
#include "agent_platform.h"

#include <windows.h>

namespace {

HWND asWindow(uint64_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// UTF-8 request text to UTF-16 for the registry's Unicode functions.
std::wstring toWide(const std::string& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call only measures the UTF-16 length, and the second fills a buffer of that size.
  // Empty text returns early because a zero length makes the call fail.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

long openRunKey(NativeHandle* key) {
  HKEY opened = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &opened, nullptr);
  *key = status == ERROR_SUCCESS ? opened : nullptr;
  // RegCreateKeyExW creates the Run key when it is missing. Any nonzero status is passed back with
  // the handle left null.
  return status;
}

long setStringValue(NativeHandle key, const std::string& name, const std::string& data) {
  const std::wstring wideName = toWide(name);
  const std::wstring wideData = toWide(data);
  // The size is in bytes and counts the terminating zero: data "ab" gives (2 + 1) * 2 = 6 bytes.
  const DWORD bytes = static_cast<DWORD>((wideData.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(static_cast<HKEY>(key), wideName.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wideData.c_str()), bytes);
}

long deleteValue(NativeHandle key, const std::string& name) {
  // An absent value gives ERROR_FILE_NOT_FOUND, which setAutostart treats as success.
  return RegDeleteValueW(static_cast<HKEY>(key), toWide(name).c_str());
}

}  // namespace

const AgentPlatform& systemPlatform() {
  static const AgentPlatform platform{
      WindowOps{
          [](uint64_t window) { return IsWindow(asWindow(window)) != FALSE; },
          [](uint64_t window, int command) { ShowWindowAsync(asWindow(window), command); },
          [](uint64_t window) { return (GetWindowLongPtrW(asWindow(window), GWL_STYLE) & WS_VISIBLE) != 0; },
          [](uint64_t window) { return IsWindowVisible(asWindow(window)) != FALSE; },
          [] { return static_cast<uint32_t>(GetTickCount()); },
          [](uint32_t milliseconds) { Sleep(milliseconds); },
      },
      ProcessOps{
          [](uint32_t access, uint32_t pid) -> NativeHandle { return OpenProcess(access, FALSE, pid); },
          [](NativeHandle process, uint32_t exitCode) { return TerminateProcess(process, exitCode) != FALSE; },
          [](NativeHandle process, uint32_t priorityClass) {
            // The bool results convert to 1 and 0, that is kCallDone and kCallFailed, so these
            // calls never yield kCallRefused.
            return SetPriorityClass(process, priorityClass) != FALSE;
          },
          [](NativeHandle process) { CloseHandle(process); },
          [] { return static_cast<uint32_t>(GetCurrentProcessId()); },
      },
      RegistryOps{
          openRunKey,
          setStringValue,
          deleteValue,
          [](NativeHandle key) { RegCloseKey(static_cast<HKEY>(key)); },
          nullptr,  // the Run key's form of the command line
      },
  };
  return platform;
}
