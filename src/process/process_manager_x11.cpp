#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "environment_state.h"
#include "handle_io.h"
#include "handle_record.h"
#include "napi_io.h"
#include "pidfd_linux.h"
#include "process_manager.h"
#include "window_info_x11.h"
#include "window_text.h"
#include "x_display_x11.h"
#include "x_windows_x11.h"

namespace {

// Texts keep the sizes Windows gives them: window texts and class names
// through 512 UTF-16 units (511 and a terminator), paths through 260.
constexpr std::size_t kWindowTextUnits = 511;
constexpr std::size_t kPathUnits = 259;

// What each JavaScript environment holds: its connection to the X server,
// opened at the first window call (and again after a loss), closed when
// the environment ends.
struct XState {
  XConnectionPtr x;
};

void releaseXState(XState& state) { state.x.reset(); }

Display* displayOf(napi_env env) {
  XState* state = environmentState<XState>(env);
  if (state == nullptr) return nullptr;
  if (state->x && state->x->lost) state->x.reset();
  if (!state->x) state->x = openXConnection();
  return state->x ? state->x->display : nullptr;
}

// X ids are 29 bits; a value past 32 bits names no window.
bool usableWindow(std::uint64_t value) { return value != 0 && value <= 0xFFFFFFFFu; }

// Runs `call` on the window named by the handle argument with X errors
// caught; `fallback` when there is no server or no such window id.
template <typename Result, typename Call>
Result onWindow(napi_env env, napi_value handle, Result fallback, Call call) {
  const std::uint64_t value = readHandle(env, handle);
  Display* display = usableWindow(value) ? displayOf(env) : nullptr;
  if (display == nullptr) return fallback;
  XErrorScope errors(display);
  return call(display, static_cast<Window>(value));
}

napi_value windowString(napi_env env, const std::string& text) {
  return makeString(env, fitToUtf16Units(text, kWindowTextUnits).c_str());
}

napi_value enumWindows(napi_env env, napi_callback_info) {
  napi_value array = nullptr;
  if (napi_create_array(env, &array) != napi_ok) return nullptr;
  Display* display = displayOf(env);
  if (display == nullptr) return array;
  XErrorScope errors(display);
  std::uint32_t next = 0;
  for (const Window window : clientWindows(display, false)) {
    napi_value record = makeObject(env);
    if (record == nullptr) continue;
    setProperty(env, record, "hwnd", makeHandleText(env, window));
    setProperty(env, record, "title", windowString(env, windowTitle(display, window)));
    setProperty(env, record, "className", windowString(env, windowClassName(display, window)));
    setProperty(env, record, "processId", makeUint32(env, windowProcessId(display, window)));
    if (napi_set_element(env, array, next, record) == napi_ok) ++next;
  }
  return array;
}

napi_value showWindow(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  const int command = readInt32(env, args[1]);
  return makeBool(env, onWindow(env, args[0], false, [command](Display* display, Window window) {
                    const bool wasViewable = windowViewable(display, window);
                    applyShowCommand(display, window, command);
                    return wasViewable;
                  }));
}

template <bool (*Query)(Display*, Window)>
napi_value windowFlag(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return makeBool(env, onWindow(env, args[0], false, Query));
}

napi_value getWindowText(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return windowString(env, onWindow(env, args[0], std::string(), windowTitle));
}

napi_value getClassName(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return windowString(env, onWindow(env, args[0], std::string(), windowClassName));
}

napi_value getWindowThreadProcessId(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  const std::uint32_t processId = onWindow(env, args[0], std::uint32_t{0}, [](Display* display, Window window) {
    return windowExists(display, window) ? windowProcessId(display, window) : 0;
  });
  napi_value record = makeObject(env);
  setProperty(env, record, "threadId", makeUint32(env, 0));  // X knows no threads
  setProperty(env, record, "processId", makeUint32(env, processId));
  return record;
}

napi_value getWindowLongPtr(napi_env env, napi_callback_info info) {
  constexpr std::int32_t kGwlStyle = -16;
  constexpr std::int32_t kGwlpHwndParent = -8;
  const auto args = readArgs<2>(env, info);
  const std::int32_t index = readInt32(env, args[1]);
  const std::int64_t value = onWindow(env, args[0], std::int64_t{0}, [index](Display* display, Window window) {
    if (index == kGwlStyle) return windowStyle(display, window);
    if (index == kGwlpHwndParent) return static_cast<std::int64_t>(transientFor(display, window));
    return std::int64_t{0};
  });
  return makeDouble(env, static_cast<double>(value));
}

napi_value getWindow(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  const std::uint32_t relation = readUint32(env, args[1]);
  const Window related = onWindow(env, args[0], Window{None}, [relation](Display* display, Window window) {
    return relatedWindow(display, window, relation);
  });
  return related == None ? makeNull(env) : makeHandleText(env, related);
}

// The path of the pidfd's process, read while the pidfd shows that process
// alive, so that a pid taken over by a later process is never read.
std::string pathOfPidfd(int fd) {
  const pid_t pid = pidOfPidfd(fd);
  if (pid <= 0) return {};
  std::string path = executablePathOf(pid);
  if (signalPidfd(fd, 0) != 0 && errno == ESRCH) return {};
  return path;
}

napi_value pathString(napi_env env, const std::string& path) {
  // A path that does not fit in 260 units is not given, as on Windows.
  return makeString(env, utf16Units(path) > kPathUnits ? "" : fitToUtf16Units(path, kPathUnits).c_str());
}

napi_value getExecutablePath(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  const std::uint32_t pid = readUint32(env, args[0]);
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return makeString(env, "");
  const UniqueFd process(openPidfd(static_cast<pid_t>(pid)));
  return pathString(env, process ? pathOfPidfd(process.fd) : std::string());
}

napi_value openProcess(napi_env env, napi_callback_info info) {
  const auto args = readArgs<3>(env, info);
  const bool inherit = readBool(env, args[1]);
  const std::uint32_t pid = readUint32(env, args[2]);
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return makeNull(env);
  // The access asked for is not needed: a pidfd carries the caller's rights.
  UniqueFd process(openPidfd(static_cast<pid_t>(pid)));
  if (!process) return makeNull(env);
  if (inherit) fcntl(process.fd, F_SETFD, 0);
  napi_value text = makeHandleText(env, static_cast<std::uint64_t>(process.fd));
  if (text == nullptr) return nullptr;
  // It now belongs to the caller, who closes it with closeHandle.
  rememberOpenedHandle(static_cast<std::uint64_t>(process.release()));
  return text;
}

// Only a pidfd that openProcess handed out and that is still open is
// closed: any other value may be one of the host's own descriptors.
napi_value closeHandle(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  const bool closed = closeOpenedHandle(readHandle(env, args[0]), [](std::uint64_t value) {
    return close(static_cast<int>(value)) == 0;
  });
  return makeBool(env, closed);
}

napi_value queryFullProcessImageName(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  const std::uint64_t value = readHandle(env, args[0]);
  // The caller's pidfd stays open. Both path forms are the same here.
  if (value > static_cast<std::uint64_t>(INT32_MAX)) return makeString(env, "");
  return pathString(env, pathOfPidfd(static_cast<int>(value)));
}

}  // namespace

napi_value defineProcessManager(napi_env env) {
  attachEnvironmentState<XState, releaseXState>(env);
  return makeProcessManagerClass(env, ProcessManagerMethods{
                                          enumWindows,
                                          showWindow,
                                          windowFlag<windowExists>,
                                          windowFlag<windowViewable>,
                                          windowFlag<missesPing>,
                                          getWindowText,
                                          getClassName,
                                          getWindowThreadProcessId,
                                          getExecutablePath,
                                          getWindowLongPtr,
                                          getWindow,
                                          openProcess,
                                          closeHandle,
                                          queryFullProcessImageName,
                                      });
}
