/*
 * Implements the Windows ProcessManager methods. Each Node-API callback reads its arguments, turns
 * handle texts into HWND or HANDLE values, makes one Win32 call and builds the JavaScript result.
 * Texts are converted from UTF-16 into zeroed UTF-8 stack buffers. Process handles that
 * openProcess returns are recorded, so closeHandle closes only those, while the handle
 * getExecutablePath opens for itself is owned by OwnedHandle and closed before it returns.
 * defineProcessManager hands the callbacks, in method order, to the shared class builder.
 */
#include "process_manager.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "handle_io.h"
#include "handle_record.h"
#include "napi_io.h"

namespace {

// Platform texts are read into buffers of the call, zeroed before each read
// so that a failed read gives "" and never an earlier text.
constexpr int kWindowTextUnits = 512;
// These sizes are in UTF-8 bytes; a conversion that does not fit fails and leaves its buffer
// empty.
constexpr int kTitleBytes = 2048;
constexpr int kEnumClassNameBytes = 1024;
constexpr int kClassNameBytes = 2048;
constexpr DWORD kPathUnits = 260;
// Three bytes for each path unit: 260 × 3 = 780.
constexpr int kPathBytes = 780;
constexpr DWORD kQueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION

// A parsed handle value goes to the platform unchanged.
template <typename Handle>
Handle fromValue(std::uint64_t value) {
  // The 64-bit value becomes a pointer-sized integer first, so on a 32-bit build its high bits are
  // dropped.
  return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(value));
}
HWND toWindow(std::uint64_t value) { return fromValue<HWND>(value); }
std::uint64_t handleValue(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Terminated UTF-16 into a zeroed UTF-8 buffer; on failure it stays "".
template <int N>
void toUtf8(const wchar_t* text, char (&out)[N]) {
  ZeroMemory(out, N);
  // A length of -1 converts through the terminator, so the output is terminated whenever it fits.
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, N, nullptr, nullptr);
}

// A window's text or class name, through a zeroed UTF-16 buffer.
template <int N>
void readWindowString(HWND window, int(WINAPI* read)(HWND, LPWSTR, int), char (&utf8)[N]) {
  wchar_t wide[kWindowTextUnits] = {};
  // Reads at most 511 units plus a terminator; the platform cuts longer texts.
  read(window, wide, kWindowTextUnits);
  toUtf8(wide, utf8);
}

template <int N>
napi_value windowString(napi_env env, HWND window, int(WINAPI* read)(HWND, LPWSTR, int)) {
  // Left uninitialised here because toUtf8 zeroes it before converting.
  char utf8[N];
  readWindowString(window, read, utf8);
  return makeString(env, utf8);
}

// Fails (and the result is "") also when the path needs 260 or more units.
bool queryImagePath(HANDLE process, DWORD flags, wchar_t (&wide)[kPathUnits]) {
  ZeroMemory(wide, sizeof wide);
  // size goes in as the buffer capacity and comes back as the length written; nothing reads it
  // afterwards.
  DWORD size = kPathUnits;
  return QueryFullProcessImageNameW(process, flags, wide, &size) != 0;
}

napi_value pathString(napi_env env, const wchar_t* wide, bool queried) {
  char utf8[kPathBytes] = {};
  // Skipping the conversion after a failed query keeps the result empty, even if the call wrote
  // something into wide.
  if (queried) toUtf8(wide, utf8);
  return makeString(env, utf8);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// Carries the environment, the result array and the next free index to each callback through
// EnumWindows' LPARAM.
struct EnumContext {
  napi_env env;
  napi_value array;
  std::uint32_t next;
};

// One record per window, built while the platform enumerates; every window
// is kept and the enumeration always goes on.
BOOL CALLBACK addWindowRecord(HWND window, LPARAM param) {
  auto& context = *reinterpret_cast<EnumContext*>(param);
  napi_env env = context.env;
  napi_value hwnd = makeHandleText(env, handleValue(window));
  char title[kTitleBytes];
  readWindowString(window, GetWindowTextW, title);
  char className[kEnumClassNameBytes];
  readWindowString(window, GetClassNameW, className);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);

  napi_value record = makeObject(env);
  if (record == nullptr) return TRUE;
  setProperty(env, record, "hwnd", hwnd);
  setProperty(env, record, "title", makeString(env, title));
  setProperty(env, record, "className", makeString(env, className));
  setProperty(env, record, "processId", makeUint32(env, processId));
  // next advances only on a successful store, so the array has no holes even when a record is
  // dropped.
  if (napi_set_element(env, context.array, context.next, record) == napi_ok) ++context.next;
  return TRUE;
}

napi_value enumWindows(napi_env env, napi_callback_info) {
  EnumContext context{env, nullptr, 0};
  if (napi_create_array(env, &context.array) != napi_ok) return nullptr;
  // EnumWindows calls back for each top-level window before it returns, so context outlives every
  // callback.
  EnumWindows(addWindowRecord, reinterpret_cast<LPARAM>(&context));
  return context.array;
}

napi_value showWindow(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  // An argument that is not a string reads as 0 and is passed on as a null window.
  const HWND window = toWindow(readHandle(env, args[0]));
  // ShowWindow's result says whether the window was visible before the call, not whether the call
  // worked.
  return makeBool(env, ShowWindow(window, readInt32(env, args[1])) != 0);
}

// IsWindow, IsWindowVisible, IsHungAppWindow: true exactly when the call
// returns nonzero.
template <BOOL(WINAPI* Call)(HWND)>
napi_value windowFlag(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return makeBool(env, Call(toWindow(readHandle(env, args[0]))) != 0);
}

napi_value getWindowText(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return windowString<kTitleBytes>(env, toWindow(readHandle(env, args[0])), GetWindowTextW);
}

napi_value getClassName(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  return windowString<kClassNameBytes>(env, toWindow(readHandle(env, args[0])), GetClassNameW);
}

napi_value getWindowThreadProcessId(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  DWORD processId = 0;
  // processId starts at 0, so a failed call reports 0 for both ids.
  const DWORD threadId = GetWindowThreadProcessId(toWindow(readHandle(env, args[0])), &processId);
  napi_value record = makeObject(env);
  setProperty(env, record, "threadId", makeUint32(env, threadId));
  setProperty(env, record, "processId", makeUint32(env, processId));
  return record;
}

napi_value getExecutablePath(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  // Query-limited access is enough for QueryFullProcessImageNameW; a pid that cannot be opened
  // gives "".
  OwnedHandle process(OpenProcess(kQueryLimitedInformation, FALSE, readUint32(env, args[0])));
  if (!process) return makeString(env, "");
  wchar_t wide[kPathUnits];
  const bool queried = queryImagePath(process.get(), 0, wide);
  process.reset();  // our own handle: closed before any conversion
  return pathString(env, wide, queried);
}

napi_value getWindowLongPtr(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  const LONG_PTR value = GetWindowLongPtrW(toWindow(readHandle(env, args[0])), readInt32(env, args[1]));
  // The value is sign-extended to 64 bits, then made a double; magnitudes past 2^53 lose their low
  // bits.
  return makeDouble(env, static_cast<double>(static_cast<std::int64_t>(value)));
}

napi_value getWindow(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  const HWND related = GetWindow(toWindow(readHandle(env, args[0])), readUint32(env, args[1]));
  // When there is no related window, the result is null, not a text of zeros.
  return related == nullptr ? makeNull(env) : makeHandleText(env, handleValue(related));
}

napi_value openProcess(napi_env env, napi_callback_info info) {
  const auto args = readArgs<3>(env, info);
  const DWORD access = readUint32(env, args[0]);
  const BOOL inherit = readBool(env, args[1]) ? TRUE : FALSE;
  const HANDLE process = OpenProcess(access, inherit, readUint32(env, args[2]));
  // On failure the result is null and nothing is recorded.
  if (process == nullptr) return makeNull(env);
  // The handle now belongs to the caller, who closes it with closeHandle.
  rememberOpenedHandle(handleValue(process));
  return makeHandleText(env, handleValue(process));
}

// Only a handle that openProcess handed out and that is still open reaches
// CloseHandle: any other value may be one of the host's own handles.
napi_value closeHandle(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  // CloseHandle runs while the record's lock is held, so another thread's openProcess cannot
  // record a reused value until this one is gone from the record.
  const bool closed = closeOpenedHandle(readHandle(env, args[0]), [](std::uint64_t value) {
    return CloseHandle(fromValue<HANDLE>(value)) != 0;
  });
  return makeBool(env, closed);
}

napi_value queryFullProcessImageName(napi_env env, napi_callback_info info) {
  const auto args = readArgs<2>(env, info);
  // The caller's handle: it stays open.
  const HANDLE process = fromValue<HANDLE>(readHandle(env, args[0]));
  wchar_t wide[kPathUnits];
  // The caller's flags pass straight through as the dwFlags of QueryFullProcessImageNameW.
  const bool queried = queryImagePath(process, readUint32(env, args[1]), wide);
  return pathString(env, wide, queried);
}

}  // namespace

napi_value defineProcessManager(napi_env env) {
  // The order of this list must match the field order of ProcessManagerMethods, because aggregate
  // initialization is positional.
  return makeProcessManagerClass(env, ProcessManagerMethods{
                                          enumWindows,
                                          showWindow,
                                          windowFlag<IsWindow>,
                                          windowFlag<IsWindowVisible>,
                                          windowFlag<IsHungAppWindow>,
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
