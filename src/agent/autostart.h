#pragma once
#include <string>

#include "agent_platform.h"

// "set-autostart": adds (enable "true" or "1") or removes the current
// user's Run-key value named `name` (default "Quillane").
int setAutostart(const RegistryOps& ops, const std::string& request, const std::u16string& resultPath);

// The Run key's value data: `exePath` in double quotes, then one space and
// `args` when there are any. Nothing is escaped.
std::string runKeyCommandLine(const std::string& exePath, const std::string& args);
