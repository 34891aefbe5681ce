/*
 * Runs the agent against the current user's real Run key and checks what it stores there, byte for
 * byte. Each test builds a JSON request, hands it to runAgent, and compares the answer document
 * and exit code with the shared expected documents. It then reads the key back through
 * readRunValue. Tests delete the values they touch before and after, so a run starts and ends
 * without them. CreatesTheKeyWhenMissing deletes the whole Run key.
 */
#include <gtest/gtest.h>

#include "agent_run_win.h"
#include "expected_documents.h"

namespace {

using namespace expected;

// Path under HKEY_CURRENT_USER shared by every helper and test in this file.
const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// One value of the current user's Run key as the registry holds it.
struct RunValue {
  // Stays false when the key cannot be opened or the value is absent, so tests can check removal
  // through present alone.
  bool present = false;
  DWORD type = REG_NONE;
  // Size RegQueryValueExW reported, including any terminating zero, kept apart from data so the
  // stored length can be checked exactly.
  DWORD bytes = 0;
  std::wstring data;  // without the terminating zero
};

// Returns a default RunValue, not an error, when the key itself is missing; callers treat both
// cases as "no value".
RunValue readRunValue(const std::wstring& name) {
  RunValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  wchar_t buffer[1024] = {};
  // One wchar_t less than the buffer, so the zero-filled last slot always terminates the text even
  // if the stored data has no terminator; data then stops at the first zero.
  DWORD bytes = sizeof buffer - sizeof(wchar_t);
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(buffer), &bytes) ==
      ERROR_SUCCESS) {
    value.present = true;
    value.bytes = bytes;
    value.data = buffer;
  }
  RegCloseKey(key);
  return value;
}

// Result ignored: deleting a value that is already absent is the normal starting state.
void deleteRunValue(const std::wstring& name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str()); }

// The stored data is a REG_SZ holding exactly `data` and its terminating zero.
void expectStored(const std::wstring& name, const std::wstring& data) {
  const RunValue value = readRunValue(name);
  ASSERT_TRUE(value.present) << "no value";
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value.data, data);
  // The count includes the terminator; for example "\"C:\\app.exe\"" is 12 characters, so 26 bytes
  // are expected.
  EXPECT_EQ(value.bytes, (data.size() + 1) * sizeof(wchar_t));
}

// One table row: a label for SCOPED_TRACE, the raw request, and the value name and data expected
// in the registry.
struct AddCase {
  const char* what;
  std::string request;
  std::wstring name;
  std::wstring data;
};

// The text between a key's quotes is stored as written: a lone backslash stays single and an
// escaped pair stays doubled. The path is always wrapped in quotes, and args are appended after
// one space with their inner spacing kept. UTF-8 names and paths arrive as the matching UTF-16
// text.
TEST(RealRunKey, AddsValuesAsRequested) {
  const AddCase cases[] = {
      {"default name, path alone", R"({"action":"set-autostart","enable":"1","exePath":"C:\Apps\app.exe"})",
       L"Quillane", L"\"C:\\Apps\\app.exe\""},
      {"args with inner spaces",
       R"({"action":"set-autostart","enable":"true","exePath":"C:\Apps\app.exe","args":"--tray  --minimized now"})",
       L"Quillane", L"\"C:\\Apps\\app.exe\" --tray  --minimized now"},
      {"accented name and path",
       "{\"action\":\"set-autostart\",\"enable\":\"1\",\"name\":\"Rel\xC3\xB3gio \xC3\x87\xC3\xA9u\",\"exePath\":"
       "\"D:/Ferramentas/Cora\xC3\xA7\xC3\xA3o.exe\"}",
       L"Rel\u00f3gio \u00c7\u00e9u", L"\"D:/Ferramentas/Cora\u00e7\u00e3o.exe\""},
      {"escaped backslashes stay doubled",
       R"({"action":"set-autostart","enable":"1","name":"Escaped","exePath":"C:\\Program Files\\App\\app.exe"})",
       L"Escaped", L"\"C:\\\\Program Files\\\\App\\\\app.exe\""},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the value first so the check cannot pass on data left by an earlier run.
    deleteRunValue(c.name);
    const AgentAnswer answer = runAgent(c.request);
    EXPECT_EQ(answer.document, kSuccess);
    EXPECT_EQ(answer.exitCode, 0u);
    expectStored(c.name, c.data);
    deleteRunValue(c.name);
  }
}

TEST(RealRunKey, CreatesTheKeyWhenMissing) {
  // Removes the whole Run key, and the assert below proves it is gone, so the agent must create it
  // to succeed.
  RegDeleteTreeW(HKEY_CURRENT_USER, kRunKey);
  HKEY probe = nullptr;
  ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &probe), ERROR_SUCCESS) << "key still there";

  const AgentAnswer answer = runAgent(R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe"})");
  EXPECT_EQ(answer.document, kSuccess);
  expectStored(L"Quillane", L"\"C:\\app.exe\"");
  deleteRunValue(L"Quillane");
}

// A second enabling request overwrites the first in full; the old args "-a" must not survive.
TEST(RealRunKey, ReplacesThenRemoves) {
  deleteRunValue(L"Quillane");
  EXPECT_EQ(runAgent(R"({"action":"set-autostart","enable":"1","exePath":"C:\old.exe","args":"-a"})").document,
            kSuccess);
  EXPECT_EQ(runAgent(R"({"action":"set-autostart","enable":"1","exePath":"C:\new.exe"})").document, kSuccess);
  expectStored(L"Quillane", L"\"C:\\new.exe\"");

  const AgentAnswer removed = runAgent(R"({"action":"set-autostart","enable":"false","exePath":"C:\new.exe"})");
  EXPECT_EQ(removed.document, kSuccess);
  EXPECT_EQ(removed.exitCode, 0u);
  EXPECT_FALSE(readRunValue(L"Quillane").present);

  // Removing again: the value is already absent, which is success.
  const AgentAnswer again = runAgent(R"({"action":"set-autostart","enable":"0","exePath":"C:\new.exe"})");
  EXPECT_EQ(again.document, kSuccess);
  EXPECT_EQ(again.exitCode, 0u);
}

// The enabling texts shown succeed with "1" and "true"; here "false", "0", "TRUE" and "yes" all
// delete the value, so letter case matters.
TEST(RealRunKey, AnyOtherEnableTextRemovesTheNamedValue) {
  for (const char* enable : {"false", "0", "TRUE", "yes"}) {
    SCOPED_TRACE(enable);
    // Re-creates the value on each pass so every enable text is checked against a value that
    // exists.
    ASSERT_EQ(runAgent(R"({"action":"set-autostart","enable":"1","name":"Other","exePath":"C:\o.exe"})").document,
              kSuccess);
    const AgentAnswer answer = runAgent(std::string(R"({"action":"set-autostart","name":"Other","enable":")") +
                                        enable + R"(","exePath":"C:\o.exe"})");
    EXPECT_EQ(answer.document, kSuccess);
    EXPECT_FALSE(readRunValue(L"Other").present);
  }
}

// Each request lacks an enable flag or a non-empty exePath. Even a removal without a path is
// refused with exit code 1, and the value written first stays as it was.
TEST(RealRunKey, RequestsMissingEnableOrPathLeaveTheRegistryAlone) {
  ASSERT_EQ(runAgent(R"({"action":"set-autostart","enable":"1","exePath":"C:\keep.exe"})").document, kSuccess);
  const char* requests[] = {
      R"({"action":"set-autostart","enable":"false"})",
      R"({"action":"set-autostart","exePath":"C:\other.exe"})",
      R"({"action":"set-autostart","enable":"1","exePath":""})",
  };
  for (const char* request : requests) {
    const AgentAnswer answer = runAgent(request);
    EXPECT_EQ(answer.document,
              kAutostartArgs)
        << request;
    EXPECT_EQ(answer.exitCode, 1u) << request;
    expectStored(L"Quillane", L"\"C:\\keep.exe\"");
  }
  deleteRunValue(L"Quillane");
}

// The name is far over the registry limit, so the write fails; the answer is kRunKeyWriteFailed
// with exit code 1, not success.
TEST(RealRunKey, ValueTheRegistryRejectsIsReportedAndNotStored) {
  // Value names are limited to 16383 characters.
  const std::string name(17000, 'n');
  const AgentAnswer answer =
      runAgent(R"({"action":"set-autostart","enable":"1","name":")" + name + R"(","exePath":"C:\app.exe"})");
  EXPECT_EQ(answer.document,
            kRunKeyWriteFailed);
  EXPECT_EQ(answer.exitCode, 1u);
  // Widening char by char is enough here because the name is all ASCII 'n'.
  EXPECT_FALSE(readRunValue(std::wstring(name.begin(), name.end())).present);
}

// A zero byte would end the text where the registry reads it: "Args", NUL,
// "zzz" must not reach the value "Args", nor a path be stored cut short.
TEST(RealRunKey, ZeroBytesNeverReachTheRegistry) {
  // Ensures no default-named value is left, so the check at the end that it is absent means the
  // truncated-path case wrote nothing.
  deleteRunValue(L"Quillane");
  ASSERT_EQ(runAgent(R"({"action":"set-autostart","enable":"1","name":"Args","exePath":"C:\keep.exe"})").document,
            kSuccess);
  const std::string zero(1, '\0');
  const struct {
    std::string request;
    const std::string* document;
  } cases[] = {
      {R"({"action":"set-autostart","enable":"0","exePath":"x","name":"Args)" + zero + R"(zzz"})",
       &kRunKeyRemoveFailed},
      {R"({"action":"set-autostart","enable":"1","exePath":"x","name":"Args)" + zero + R"(zzz"})",
       &kRunKeyWriteFailed},
      {R"({"action":"set-autostart","enable":"1","exePath":"C:\cut.exe)" + zero + R"(tail"})", &kRunKeyWriteFailed},
      {R"({"action":"set-autostart","enable":"true","exePath":"C:\a.exe","args":"-x)" + zero + R"(-y"})",
       &kRunKeyWriteFailed},
  };
  for (const auto& c : cases) {
    const AgentAnswer answer = runAgent(c.request);
    EXPECT_EQ(answer.document, *c.document);
    EXPECT_EQ(answer.exitCode, 1u);
  }
  // "Args" keeps its original data, so no request with an embedded zero reached the value its name
  // would be cut to.
  expectStored(L"Args", L"\"C:\\keep.exe\"");
  EXPECT_FALSE(readRunValue(L"Quillane").present);
  deleteRunValue(L"Args");
}

}  // namespace
