#pragma once
// Running the real agent and the fixture programs from Windows tests.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

struct KernelHandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using KernelHandle = std::unique_ptr<void, KernelHandleCloser>;

// A started program; ended (if still running) and released on destruction.
struct Program {
  KernelHandle process;
  DWORD pid = 0;

  Program() = default;
  Program(Program&&) = default;
  Program& operator=(Program&&) = default;
  ~Program();
  // Exit code once the program has ended within `timeoutMs`, else STILL_ACTIVE.
  DWORD waitForExit(DWORD timeoutMs) const;
};

// Starts `exe` with `arguments` (already quoted as needed); pid 0 when it
// could not be started.
Program startProgram(const std::wstring& exe, const std::wstring& arguments);

struct AgentAnswer {
  DWORD exitCode = 0;
  std::string document;  // "(no result file)" when none was written
};

// One-shot run of action_agent.exe with the UTF-8 request.
AgentAnswer runAgent(const std::string& request);

// A fresh, empty folder and action_agent.exe serving it, waited for until
// "ready" holds 1; the program's pid is 0 when it could not be started.
// The agent is ended and the folder removed on destruction.
struct ServedFolder {
  std::wstring path;
  Program agent;

  ServedFolder();
  ServedFolder(const ServedFolder&) = delete;
  ServedFolder& operator=(const ServedFolder&) = delete;
  ~ServedFolder();
  // Written under another name, then renamed into place, as the host does.
  bool drop(const std::wstring& name, const std::string& request) const;
  // The file once it holds a whole document, or "(no result file)" when
  // none is whole within `patienceMs`.
  std::string document(const std::wstring& name, DWORD patienceMs) const;
  bool exists(const std::wstring& name) const;
};

// The windows fixture: its pid and each window's decimal handle by name
// (the given titles, "hiddenParent", "child", "destroyed").
struct FixtureWindows {
  Program program;
  std::map<std::string, std::string> handles;

  HWND window(const std::string& name) const;
};
FixtureWindows startWindowsFixture(const std::wstring& titles);

Program startIdleFixture();

std::wstring widen(const std::string& utf8);
