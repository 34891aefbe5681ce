/*
 * Runs real programs for the Linux tests. startProgram forks a child with pipes on its standard
 * input and output, optional environment changes and an optional user id. Program owns the pid and
 * the pipe ends, and kills and reaps a child it still owns when destroyed. runAgent starts the
 * agent with a base64 request and a result path in a temporary folder, waits for it and reads back
 * its document. startWindowsFixture collects the fixture's name=value lines until it prints
 * "ready".
 */
#include "agent_run_linux.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "base64_encode.h"
#include "temp_dir.h"

// The source is left with pid 0 and descriptors -1, so its destructor does nothing.
Program::Program(Program&& other) noexcept : pid(other.pid), input(other.input), output(other.output) {
  other.pid = 0;
  other.input = other.output = -1;
}

Program& Program::operator=(Program&& other) noexcept {
  // What this held goes with `other` and is released there.
  std::swap(pid, other.pid);
  std::swap(input, other.input);
  std::swap(output, other.output);
  return *this;
}

// Closes both pipes, then kills and reaps a child still held, so none is left running or unreaped.
Program::~Program() {
  if (input >= 0) close(input);
  if (output >= 0) close(output);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// Reads one byte at a time, polling in 100 ms steps so the 10 s deadline is rechecked. The
// returned lines include `last` when it arrives. A partial line is dropped, and end of file or a
// read error stops early.
std::vector<std::string> Program::readLinesUntil(const std::string& last) {
  std::vector<std::string> lines;
  std::string current;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watched{output, POLLIN, 0};
    if (poll(&watched, 1, 100) <= 0) continue;
    char c;
    if (read(output, &c, 1) != 1) break;
    if (c != '\n') {
      current += c;
      continue;
    }
    lines.push_back(current);
    if (current == last) break;
    current.clear();
  }
  return lines;
}

// Returns the raw waitpid status, or -1 on timeout. pid is cleared once reaped, so the destructor
// does not signal a reused id.
int Program::waitForExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = 0;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Program startProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     int uid) {
  int toChild[2];
  int fromChild[2];
  Program program;
  // O_CLOEXEC closes every original pipe end in the child at exec, while the dup2 copies on
  // descriptors 0 and 1 stay open because dup2 does not carry the flag.
  if (pipe2(toChild, O_CLOEXEC) != 0) return program;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return program;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    for (const auto& [name, value] : env) {
      // An empty value removes the variable instead of setting it empty.
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    // Supplementary groups, then the group, then the user id, since after setuid the process may
    // no longer change the others. The group id takes the same number as the user id. Failure
    // exits with 126.
    if (uid != -1 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path; if exec fails the child exits with
    // 127.
    execv(args[0], args.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  // A failed fork leaves pid 0, while the pipe ends are still kept.
  program.pid = pid > 0 ? pid : 0;
  program.input = toChild[1];
  program.output = fromChild[0];
  return program;
}

AgentAnswer runAgent(const std::string& request, const AgentRun& run) {
  TempDir folder;
  // Another user must be able to write its answer here.
  std::filesystem::permissions(folder.path, std::filesystem::perms::all);
  const std::string resultPath = (folder.path / "result.json").string();
  Program agent = startProgram({AGENT_EXE, "--payloadBase64", encodeBase64(request), "--resultFile", resultPath},
                               run.env, run.uid);
  AgentAnswer answer;
  const int status = agent.waitForExit(20000);
  // -1 when the agent timed out or was ended by a signal.
  answer.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  answer.document = readFileBytes(resultPath).value_or("(no result file)");
  return answer;
}

FixtureWindows startWindowsFixture(const std::vector<std::string>& titles) {
  std::vector<std::string> argv{std::string(FIXTURE_DIR) + "/x11_fixture"};
  argv.insert(argv.end(), titles.begin(), titles.end());
  FixtureWindows fixture;
  fixture.program = startProgram(argv);
  for (const std::string& line : fixture.program.readLinesUntil("ready")) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) fixture.ids[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fixture;
}
