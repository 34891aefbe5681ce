#pragma once
#include <cstdint>
#include <functional>

// The process handles that openProcess handed out and closeHandle has not
// closed yet, for the whole process: every environment, every instance.
// closeHandle closes only these, so that a wrong or stale text can never
// close one of the host's own handles. Safe to use from any thread.

void rememberOpenedHandle(std::uint64_t value);

// When value is remembered: forgets it and returns what close(value) gives.
// Otherwise false, and close is not called.
bool closeOpenedHandle(std::uint64_t value, const std::function<bool(std::uint64_t)>& close);
