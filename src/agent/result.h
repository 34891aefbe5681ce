#pragma once
#include <string>
#include <vector>

// The three one-line result documents. Codes are written as they are; the
// message escapes backslash, quote and line feed; each failed item goes
// through escapeFailedItem so that the document always parses.
std::string successResult();
std::string errorResult(const std::string& code, const std::string& message);
std::string failedListResult(const std::string& code, const std::vector<std::string>& items);

// A failed item as JSON string content: an escape the request already
// wrote (\" \\ \/ \b \f \n \r \t, \u and four hex digits) is kept as is,
// any other backslash is doubled, bytes below 0x20 become their escapes
// (\u00xx in lower-case hex where there is no short form), and every other
// byte passes unchanged, so a valid request round-trips.
std::string escapeFailedItem(const std::string& item);
