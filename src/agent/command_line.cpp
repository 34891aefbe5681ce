/*
 * Turns the agent's arguments into one run: scanCommandLine collects the three option values,
 * selectMode picks the mode, and runAgent carries it out and picks the exit code.
 */
#include "command_line.h"

#include "base64.h"
#include "dispatch.h"
#include "result.h"
#include "result_file.h"
#include "server.h"
#include "utf8.h"

CommandLine scanCommandLine(const std::vector<std::u16string>& args) {
  CommandLine line;
  for (size_t i = 1; i < args.size(); ++i) {
    std::u16string* value = nullptr;
    if (args[i] == u"--payloadBase64") value = &line.payloadBase64;
    else if (args[i] == u"--resultFile") value = &line.resultFile;
    else if (args[i] == u"--server") value = &line.server;
    // An option in last place has no value and is ignored. A value is taken as is, so --resultFile
    // --server sets resultFile to "--server" and leaves server empty.
    if (value != nullptr && i + 1 < args.size()) {
      *value = args[i + 1];
      ++i;
    }
  }
  return line;
}

AgentMode selectMode(size_t argCount, const CommandLine& line) {
  if (argCount < 2) return AgentMode::Exit;
  if (!line.server.empty()) return AgentMode::Server;
  if (!line.payloadBase64.empty() && !line.resultFile.empty()) return AgentMode::OneShot;
  if (line.payloadBase64.empty() && !line.resultFile.empty()) return AgentMode::ArgumentError;
  // Reached with a payload but no result file, or with neither: there is nowhere to answer, so
  // nothing is written.
  return AgentMode::Exit;
}

int runAgent(const std::vector<std::u16string>& args) {
  const CommandLine line = scanCommandLine(args);
  switch (selectMode(args.size(), line)) {
    case AgentMode::Server:
      runServer(line.server);
      return 0;
    case AgentMode::OneShot:
      return dispatchRequest(decodeBase64(toUtf8(line.payloadBase64)), line.resultFile);
    case AgentMode::ArgumentError:
      writeResultFile(line.resultFile, errorResult("INVALID_ARGS", "Argumentos inválidos"));
      return 1;
    case AgentMode::Exit:
      break;
  }
  return 1;
}
