#pragma once
#include <string>

#include "agent_platform.h"

// Runs the one action that the request's `action` field names, which writes
// exactly one result document to `resultPath`. Returns 0 when that document
// is the success document, 1 otherwise.
int dispatchRequest(const AgentPlatform& platform, const std::string& request,
                    const std::u16string& resultPath);

// The same against the running system.
int dispatchRequest(const std::string& request, const std::u16string& resultPath);
