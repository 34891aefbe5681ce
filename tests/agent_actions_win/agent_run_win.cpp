/*
 * Starts the Windows agent and the fixture programs, and wraps each process handle in a Program
 * that terminates it if it is still running. runAgent does one-shot runs: the request goes
 * base64-encoded on the command line, and the answer comes back through a per-call result file.
 * ServedFolder starts server mode on a fresh folder, hands it requests by writing under a staging
 * name and renaming, and polls for answers. Work-file names combine the process id with an atomic
 * counter, so parallel test processes and repeated calls never share a file.
 */
#include "agent_run_win.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>

#include "base64_encode.h"

namespace {

// For example, the first call in process 1234 with stem "result" gives WORK_DIR/result-1234-0.
std::wstring workFile(const std::string& stem) {
  static std::atomic<int> counter{0};
  return widen(std::string(WORK_DIR) + "/" + stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(counter++));
}

// A file that exists but is empty yields "", not the placeholder.
std::string readWholeFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return "(no result file)";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

// Two passes: the first call measures the wide length, and the second fills a buffer of exactly
// that size. Empty input returns early because the conversion rejects a zero length.
std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

// Waiting with timeout 0 tells whether the process is still running. A moved-from Program has no
// handle and does nothing here. After TerminateProcess, the up-to-5 s wait lets the process end
// before KernelHandle closes the handle.
Program::~Program() {
  if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 5000);
  }
}

// Returns STILL_ACTIVE on timeout, and also when the wait fails.
DWORD Program::waitForExit(DWORD timeoutMs) const {
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.get(), &code);
  return code;
}

Program startProgram(const std::wstring& exe, const std::wstring& arguments) {
  // The exe is quoted as the first token, so a path with spaces stays one argument. `arguments` is
  // appended verbatim.
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  // CreateProcessW may write into its command-line buffer, so it gets a writable, NUL-terminated
  // copy.
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Program program;
  // Handles are not inherited. On failure pid stays 0, and runAgent reads GetLastError to report
  // the cause.
  if (!CreateProcessW(exe.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return program;
  }
  // Only the process handle is kept, owned by Program. The thread handle is closed at once.
  CloseHandle(info.hThread);
  program.process.reset(info.hProcess);
  program.pid = info.dwProcessId;
  return program;
}

AgentAnswer runAgent(const std::string& request) {
  const std::wstring resultFile = workFile("result") + L".json";
  // Removing any stale file first ensures a leftover result cannot pass for this run's answer.
  DeleteFileW(resultFile.c_str());
  // Base64 carries quotes and non-ASCII bytes of the request through the command line unchanged.
  Program agent = startProgram(widen(AGENT_EXE), L"--payloadBase64 " + widen(encodeBase64(request)) +
                                                     L" --resultFile \"" + resultFile + L"\"");
  AgentAnswer answer;
  if (agent.pid == 0) {
    answer.exitCode = STILL_ACTIVE;
    answer.document = "(agent did not start: error " + std::to_string(GetLastError()) + ")";
    return answer;
  }
  // On timeout, the early return destroys `agent`, which terminates the still-running process.
  const DWORD waited = WaitForSingleObject(agent.process.get(), 30000);
  if (waited != WAIT_OBJECT_0) {
    answer.exitCode = STILL_ACTIVE;
    answer.document = waited == WAIT_TIMEOUT ? "(agent still running after 30 s)"
                                             : "(waiting for the agent failed: error " +
                                                   std::to_string(GetLastError()) + ")";
    return answer;
  }
  GetExitCodeProcess(agent.process.get(), &answer.exitCode);
  answer.document = readWholeFile(resultFile);
  DeleteFileW(resultFile.c_str());
  return answer;
}

// If the folder cannot be created, no agent is started and pid stays 0. Otherwise it polls every
// 20 ms, up to 500 times (10 s), for "ready" to hold "1".
ServedFolder::ServedFolder() : path(workFile("served")) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return;
  agent = startProgram(widen(AGENT_EXE), L"--server \"" + path + L"\"");
  for (int i = 0; i < 500 && agent.pid != 0 && readWholeFile(path + L"\\ready") != "1"; ++i) Sleep(20);
}

ServedFolder::~ServedFolder() {
  {
    // The inner block destroys the Program, ending the agent before any file is deleted.
    Program ending = std::move(agent);  // ended first, so that nothing in the folder is held
  }
  WIN32_FIND_DATAW entry;
  // The search also returns "." and "..", on which DeleteFileW simply fails. RemoveDirectoryW
  // succeeds only once the folder is empty.
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW((path + L"\\" + entry.cFileName).c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

bool ServedFolder::drop(const std::wstring& name, const std::string& request) const {
  const std::wstring staging = path + L"\\staging-" + name;
  {
    // The stream is closed at the end of this block, before the rename.
    std::ofstream out(staging.c_str(), std::ios::binary);
    out << request;
  }
  // MOVEFILE_REPLACE_EXISTING overwrites a target of the same name.
  return MoveFileExW(staging.c_str(), (path + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string ServedFolder::document(const std::wstring& name, DWORD patienceMs) const {
  // The file is read at least once even with patience 0. With patienceMs 100, reads happen at
  // waited 0, 20, …, 100: six in all.
  for (DWORD waited = 0;; waited += 20) {
    const std::string text = readWholeFile(path + L"\\" + name);
    if (!text.empty() && text.back() == '}') return text;
    if (waited >= patienceMs) return "(no result file)";
    Sleep(20);
  }
}

bool ServedFolder::exists(const std::wstring& name) const {
  return GetFileAttributesW((path + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns nullptr for an unknown name. The decimal string is parsed as 64 bits before being turned
// into a handle.
HWND FixtureWindows::window(const std::string& name) const {
  auto found = handles.find(name);
  if (found == handles.end()) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(found->second)));
}

// The fixture gets the quoted info-file path, followed by the titles.
FixtureWindows startWindowsFixture(const std::wstring& titles) {
  const std::wstring infoFile = workFile("windows") + L".txt";
  DeleteFileW(infoFile.c_str());
  FixtureWindows fixture;
  fixture.program =
      startProgram(widen(FIXTURE_DIR "/actions_windows_fixture.exe"), L"\"" + infoFile + L"\" " + titles);
  if (fixture.program.pid == 0) return fixture;
  // Waits up to 200 × 50 ms (10 s) for the info file to appear, and stops early if the fixture
  // exits.
  for (int i = 0; i < 200 && GetFileAttributesW(infoFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    if (WaitForSingleObject(fixture.program.process.get(), 50) == WAIT_OBJECT_0) break;
  }
  std::ifstream in(infoFile.c_str());
  std::string name, value;
  while (in >> name >> value) fixture.handles[name] = value;
  in.close();
  DeleteFileW(infoFile.c_str());
  return fixture;
}

// Started with an empty argument list.
Program startIdleFixture() { return startProgram(widen(FIXTURE_DIR "/actions_idle_fixture.exe"), L""); }
