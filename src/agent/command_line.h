#pragma once
#include <string>
#include <vector>

// The three option values; empty until the option is seen with a value.
struct CommandLine {
  std::u16string payloadBase64;
  std::u16string resultFile;
  std::u16string server;
};

// Scans the arguments after the program name (exact, case-sensitive option
// names; each takes the next argument as its value; later wins).
CommandLine scanCommandLine(const std::vector<std::u16string>& args);

// What a run does, decided from the argument count (program name
// included) and the scanned values; the first matching row wins.
enum class AgentMode {
  Exit,           // nothing to do: exit code 1
  Server,         // serve the --server folder: exit code 0
  OneShot,        // one request, answered in the result file
  ArgumentError,  // result path without payload: INVALID_ARGS, exit code 1
};
AgentMode selectMode(size_t argCount, const CommandLine& line);

// The whole run after start-up: mode selection and exit code. `args` holds
// the program name first.
int runAgent(const std::vector<std::u16string>& args);
