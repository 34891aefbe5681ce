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

// The whole run after start-up: mode selection and exit code. `args` holds
// the program name first.
int runAgent(const std::vector<std::u16string>& args);
