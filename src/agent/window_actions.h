#pragma once
#include <string>

#include "agent_platform.h"

// "hide-window" and "show-window": act on every handle of the request in
// order and answer success or the failed list of entries, as written.
int hideWindows(const WindowOps& ops, const std::string& request, const std::u16string& resultPath);
int showWindows(const WindowOps& ops, const std::string& request, const std::u16string& resultPath);
