#include "handle_record.h"

#include <mutex>
#include <unordered_set>

namespace {

struct OpenedHandles {
  std::mutex lock;
  std::unordered_set<std::uint64_t> values;
};

// Never destroyed: a worker may still close a handle while the process exits.
OpenedHandles& openedHandles() {
  static OpenedHandles* record = new OpenedHandles();
  return *record;
}

}  // namespace

void rememberOpenedHandle(std::uint64_t value) {
  OpenedHandles& opened = openedHandles();
  std::lock_guard<std::mutex> guard(opened.lock);
  opened.values.insert(value);
}

bool closeOpenedHandle(std::uint64_t value, const std::function<bool(std::uint64_t)>& close) {
  OpenedHandles& opened = openedHandles();
  // Forgotten before it is closed: the platform may hand the value out
  // again the moment it is closed, and that new handle must stay on record.
  std::lock_guard<std::mutex> guard(opened.lock);
  if (opened.values.erase(value) == 0) return false;
  return close(value);
}
