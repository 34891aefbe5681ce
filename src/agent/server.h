#pragma once
#include <string>

// Serves the drop-box folder until a "quit" request or the idle limit.
void runServer(const std::u16string& folder);
