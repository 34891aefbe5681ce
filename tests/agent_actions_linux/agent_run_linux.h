#pragma once
// Running the real action_agent and the fixture programs from Linux tests.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// A started program with a pipe to its standard input and one from its
// standard output. Ended (SIGKILL, if still running) and reaped on
// destruction.
struct Program {
  pid_t pid = 0;
  int input = -1;
  int output = -1;

  Program() = default;
  Program(Program&& other) noexcept;
  Program& operator=(Program&& other) noexcept;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  // Lines of standard output up to and including `last`, at most 10 s.
  std::vector<std::string> readLinesUntil(const std::string& last);
  // The wait status once ended within `timeoutMs`, else -1.
  int waitForExit(int timeoutMs);
};

// Starts argv[0] with the environment changed by `env` (an empty value
// removes the variable); as user and group `uid` when it is not -1.
Program startProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                     int uid = -1);

struct AgentAnswer {
  int exitCode = -1;
  std::string document;  // "(no result file)" when none was written
};

struct AgentRun {
  std::map<std::string, std::string> env;
  int uid = -1;  // another user to run as
};

// One-shot run of action_agent with the UTF-8 request.
AgentAnswer runAgent(const std::string& request, const AgentRun& run = {});

// The X fixture's windows: pid and each window's decimal id by name.
struct FixtureWindows {
  Program program;
  std::map<std::string, std::string> ids;
};
FixtureWindows startWindowsFixture(const std::vector<std::string>& titles);
