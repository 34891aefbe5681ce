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
    if (value != nullptr && i + 1 < args.size()) {
      *value = args[i + 1];
      ++i;
    }
  }
  return line;
}

int runAgent(const std::vector<std::u16string>& args) {
  if (args.size() < 2) return 1;
  const CommandLine line = scanCommandLine(args);
  if (!line.server.empty()) {
    runServer(line.server);
    return 0;
  }
  if (!line.payloadBase64.empty() && !line.resultFile.empty()) {
    const std::string request = decodeBase64(toUtf8(line.payloadBase64));
    return dispatchRequest(request, line.resultFile);
  }
  if (line.payloadBase64.empty() && !line.resultFile.empty()) {
    writeResultFile(line.resultFile, errorResult("INVALID_ARGS", "Argumentos inválidos"));
  }
  return 1;
}
