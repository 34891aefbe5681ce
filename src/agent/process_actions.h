#pragma once
#include <string>

#include "agent_platform.h"

// "kill-process": ends the process named by `pid` with exit code 1.
int killProcess(const ProcessOps& ops, const std::string& request, const std::u16string& resultPath);
// "set-priority": sets the priority class that `mode` names on `pid`.
int setPriority(const ProcessOps& ops, const std::string& request, const std::u16string& resultPath);
