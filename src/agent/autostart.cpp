/*
 * Carries out set-autostart against whichever RegistryOps it is given. It reads and checks the
 * fields, opens the Run key or what stands for it, then writes or deletes one value. Exactly one
 * result document is written. Every failure goes through answer, which writes the error document
 * and yields exit code 1; success yields 0.
 */
#include "autostart.h"

#include "request.h"
#include "result.h"
#include "result_file.h"

namespace {

constexpr const char* kDefaultValueName = "Quillane";
constexpr const char* kWriteFailed = "Falha ao gravar chave de inicialização";
constexpr const char* kRemoveFailed = "Falha ao remover chave de inicialização";

int answer(const std::u16string& resultPath, const char* code, const char* message) {
  writeResultFile(resultPath, errorResult(code, message));
  return 1;
}

}  // namespace

// For exePath q.exe and args --min the data is "q.exe" --min; empty args add no trailing space.
std::string runKeyCommandLine(const std::string& exePath, const std::string& args) {
  std::string data = "\"" + exePath + "\"";
  if (!args.empty()) data += " " + args;
  return data;
}

int setAutostart(const RegistryOps& ops, const std::string& request, const std::u16string& resultPath) {
  const std::string enable = readStringField(request, "enable");
  const std::string exePath = readStringField(request, "exePath");
  const std::string args = readStringField(request, "args");
  std::string name = readStringField(request, "name");
  if (name.empty()) name = kDefaultValueName;

  if (enable.empty() || exePath.empty()) {
    return answer(resultPath, "INVALID_ARGS", "enable e exePath são necessários");
  }
  // The registry's functions end a text at a zero byte: such a name would
  // act on another value and such a path would be stored cut short.
  const bool adding = enable == "true" || enable == "1";
  if ((name + exePath + args).find('\0') != std::string::npos) {
    return answer(resultPath, "REGISTRY_ERROR", adding ? kWriteFailed : kRemoveFailed);
  }
  NativeHandle opened = nullptr;
  if (ops.openRunKey(&opened) != 0) {
    return answer(resultPath, "REGISTRY_ERROR", "Falha ao abrir a chave de inicialização");
  }
  OpenedHandle key(opened, OpsCloser{&ops.closeKey});
  // The key is closed before the document goes out.
  if (adding) {
    // Platforms that leave commandLine null get the Run key's quoted form; the Linux ops supply
    // the desktop-file Exec form instead.
    const std::string data = ops.commandLine ? ops.commandLine(exePath, args) : runKeyCommandLine(exePath, args);
    const long status = ops.setStringValue(key.get(), name, data);
    key.reset();
    if (status != 0) return answer(resultPath, "REGISTRY_ERROR", kWriteFailed);
  } else {
    const long status = ops.deleteValue(key.get(), name);
    key.reset();
    // Removing a value that is already absent counts as success, so a repeated disable still gets
    // the success document.
    if (status != 0 && status != kRegistryValueNotFound) {
      return answer(resultPath, "REGISTRY_ERROR", kRemoveFailed);
    }
  }
  writeResultFile(resultPath, successResult());
  return 0;
}
