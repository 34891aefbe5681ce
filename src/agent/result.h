#pragma once
#include <string>
#include <vector>

// The three one-line result documents. Codes and failed items are written
// as they are; only the message is escaped (backslash, quote, line feed).
std::string successResult();
std::string errorResult(const std::string& code, const std::string& message);
std::string failedListResult(const std::string& code, const std::vector<std::string>& items);
