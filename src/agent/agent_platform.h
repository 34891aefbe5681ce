#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The system calls the agent's actions make, as a record of functions so
// that the action logic runs against the real system (platform_win.cpp) or
// against stand-ins in tests. Handles are opaque; null means none.
using NativeHandle = void*;

// None of these waits on the window's own thread: a program that has
// stopped pumping messages cannot hold the agent.
struct WindowOps {
  std::function<bool(uint64_t window)> isWindow;
  // ShowWindowAsync: the change is handed to the window's thread, which
  // takes it when it next pumps messages. Result ignored.
  std::function<void(uint64_t window, int command)> showWindow;
  // The window's own WS_VISIBLE style, read as it stands: tells whether
  // its thread has taken the change yet.
  std::function<bool(uint64_t window)> hasVisibleStyle;
  std::function<bool(uint64_t window)> isWindowVisible;
  // Milliseconds, wrapping at 2^32, and a pause, for the bounded wait.
  std::function<uint32_t()> tickCount;
  std::function<void(uint32_t milliseconds)> sleep;
};

// What ending or re-prioritising an opened process did. Windows checks
// rights when the process is opened, so its calls only succeed or fail
// (true and false convert to done and failed); where rights are checked by
// the call itself, a refusal is told apart and answered like a refused open.
enum ProcessCallResult : int { kCallFailed = 0, kCallDone = 1, kCallRefused = 2 };

struct ProcessOps {
  // OpenProcess(access, FALSE, pid); null when refused for any reason.
  std::function<NativeHandle(uint32_t access, uint32_t pid)> openProcess;
  // A ProcessCallResult value.
  std::function<int(NativeHandle process, uint32_t exitCode)> terminateProcess;
  std::function<int(NativeHandle process, uint32_t priorityClass)> setPriorityClass;
  std::function<void(NativeHandle process)> closeHandle;
  // GetCurrentProcessId: the agent never ends itself.
  std::function<uint32_t()> currentProcessId;
};

struct RegistryOps {
  // RegCreateKeyEx of HKCU "Software\Microsoft\Windows\CurrentVersion\Run"
  // with KEY_WRITE: 0 and the key in *key, or the platform error number.
  std::function<long(NativeHandle* key)> openRunKey;
  // RegSetValueEx(REG_SZ) of UTF-8 name and data, stored as UTF-16 with the
  // terminating zero counted. 0 on success.
  std::function<long(NativeHandle key, const std::string& name, const std::string& data)> setStringValue;
  // RegDeleteValue; 0, kRegistryValueNotFound, or another error number.
  std::function<long(NativeHandle key, const std::string& name)> deleteValue;
  std::function<void(NativeHandle key)> closeKey;
  // The value data that starts `exePath` with `args`; when empty, the Run
  // key's form: the path in double quotes, then one space and `args`
  // when there are any.
  std::function<std::string(const std::string& exePath, const std::string& args)> commandLine;
};

constexpr long kRegistryValueNotFound = 2;  // ERROR_FILE_NOT_FOUND

// Owns one opened process or registry handle and passes it to its close
// operation exactly once, whichever way the owner leaves.
struct OpsCloser {
  const std::function<void(NativeHandle)>* close;
  void operator()(NativeHandle handle) const { (*close)(handle); }
};
using OpenedHandle = std::unique_ptr<void, OpsCloser>;

struct AgentPlatform {
  WindowOps window;
  ProcessOps process;
  RegistryOps registry;
};

// The running system's calls. On platforms without these facilities every
// window is unknown, every process open is refused and the registry key
// cannot be opened.
const AgentPlatform& systemPlatform();
