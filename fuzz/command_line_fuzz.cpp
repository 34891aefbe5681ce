// The command-line scan and the mode selection against a model of their
// rules: exact option names, each taking the next argument whatever it
// holds, a later occurrence winning, a trailing option ignored; then the
// first matching row of the mode table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "command_line.h"

namespace {

// Near misses of the option names sit beside them, so that exactness is
// tried as often as the names themselves.
const char16_t* const kWords[] = {
    u"--payloadBase64", u"--resultFile", u"--server", u"", u"--payloadbase64",
    u"--RESULTFILE",    u"-server",      u"--server=x", u"--resultFile ", u"e30=",
    u"C:\\r.json",      u"folder",
};

std::u16string shownArgs(const std::vector<std::u16string>& args) {
  std::u16string out;
  for (const std::u16string& arg : args) out += u"[" + arg + u"]";
  return out;
}

struct ModelLine {
  std::u16string payload, result, server;
};

ModelLine modelScan(const std::vector<std::u16string>& args) {
  ModelLine line;
  size_t i = 1;
  while (i < args.size()) {
    const std::u16string& name = args[i];
    const bool last = i + 1 == args.size();
    std::u16string* target = name == u"--payloadBase64" ? &line.payload
                             : name == u"--resultFile"  ? &line.result
                             : name == u"--server"      ? &line.server
                                                        : nullptr;
    if (target == nullptr || last) {
      ++i;
      continue;
    }
    *target = args[i + 1];
    i += 2;
  }
  return line;
}

AgentMode modelMode(size_t count, const ModelLine& line) {
  if (count < 2) return AgentMode::Exit;
  if (line.server.size() > 0) return AgentMode::Server;
  const bool payload = line.payload.size() > 0, result = line.result.size() > 0;
  if (payload && result) return AgentMode::OneShot;
  if (!payload && result) return AgentMode::ArgumentError;
  return AgentMode::Exit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::u16string> args;
  const size_t count = input.ConsumeIntegralInRange<size_t>(0, 10);
  for (size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    if (input.ConsumeBool()) {
      args.push_back(kWords[input.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)]);
    } else {
      std::u16string arg;
      for (size_t n = input.ConsumeIntegralInRange<size_t>(0, 6); n > 0; --n) {
        arg += static_cast<char16_t>(input.ConsumeIntegral<uint16_t>());
      }
      args.push_back(arg);
    }
  }

  const CommandLine line = scanCommandLine(args);
  const ModelLine expected = modelScan(args);
  CHECK(line.payloadBase64 == expected.payload && line.resultFile == expected.result &&
            line.server == expected.server,
        shownBytes(shownArgs(args)));
  CHECK(selectMode(args.size(), line) == modelMode(args.size(), expected),
        shownBytes(shownArgs(args)));
  return 0;
}
