/*
 * Table-driven tests of setAutostart against FakeRunKey, which holds the stored values and logs
 * every registry call as a line of text. Each case gives a JSON request, the values already stored
 * and the status each of the open, set and delete calls reports. It then checks the result
 * document, the returned code, the exact call log and the values left afterwards. The sequence
 * tests reuse one FakeRunKey across several requests, and one of them replaces the command-line
 * builder with the desktop-file form.
 */
#include <gtest/gtest.h>

#include "autostart.h"
#include "desktop_entry.h"
#include "expected_documents.h"
#include "stand_ins.h"

namespace {

using namespace expected;


using Values = std::map<std::string, std::string>;

struct AutostartCase {
  const char* name;
  std::string request;
  Values before;
  // A nonzero status makes that registry call fail with that status; 0 lets it succeed.
  long openStatus, setStatus, deleteStatus;
  std::string document;
  std::vector<std::string> calls;
  Values after;
};

// kOther holds only an unrelated value, and kInstalled adds the default-named one, so removal
// cases can show that the unrelated value survives.
const Values kOther = {{"Other", "\"C:\\other.exe\""}};
const Values kInstalled = {{"Other", "\"C:\\other.exe\""}, {"Quillane", "\"C:\\app.exe\""}};

// Log of a successful add: the key is opened as handle k1, the value name and data are shown in
// brackets, and the key is closed before the result document is written.
std::vector<std::string> written(const std::string& name, const std::string& data) {
  return {"RegCreateKeyEx -> k1", "RegSetValueEx k1 [" + name + "] = [" + data + "]",
          "RegCloseKey k1 before document"};
}

std::vector<std::string> removed(const std::string& name) {
  return {"RegCreateKeyEx -> k1", "RegDeleteValue k1 [" + name + "]", "RegCloseKey k1 before document"};
}

// These cases fix the behaviour: only "1" and "true" add; "0", "false", "no" and "TRUE" remove,
// and so does a bare true. The data is the quoted path, then one space and args unchanged when
// args is not empty. JSON escapes are not undone: backslashes stay doubled, and \" ends the text,
// leaving a name of a\. A zero byte inside any field fails with no registry call at all, while one
// after the object is ignored. Missing fields are reported before a zero byte.
const std::vector<AutostartCase> kCases = {
    {"AddsQuotedPathUnderDefaultName", R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe"})",
     kOther, 0, 0, 0, kSuccess, written("Quillane", R"("C:\app.exe")"), kInstalled},
    {"ArgsFollowAfterOneSpaceUnchanged",
     R"({"action":"set-autostart","enable":"true","exePath":"C:\app.exe","args":"--tray  --minimized x"})", {},
     0, 0, 0, kSuccess, written("Quillane", R"("C:\app.exe" --tray  --minimized x)"),
     {{"Quillane", R"("C:\app.exe" --tray  --minimized x)"}}},
    {"EmptyArgsAddNoSpace", R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe","args":""})", {}, 0,
     0, 0, kSuccess, written("Quillane", R"("C:\app.exe")"), {{"Quillane", R"("C:\app.exe")"}}},
    {"ReplacesExistingValue", R"({"action":"set-autostart","enable":"1","exePath":"D:\new.exe"})", kInstalled, 0,
     0, 0, kSuccess, written("Quillane", R"("D:\new.exe")"),
     {{"Other", "\"C:\\other.exe\""}, {"Quillane", R"("D:\new.exe")"}}},
    {"NamedValueWithAccentedLetters",
     "{\"action\":\"set-autostart\",\"enable\":\"1\",\"name\":\"Rel\xC3\xB3gio\",\"exePath\":\"D:\\Ferramentas\\"
     "Rel\xC3\xB3gio.exe\"}",
     {}, 0, 0, 0, kSuccess, written("Rel\xC3\xB3gio", "\"D:\\Ferramentas\\Rel\xC3\xB3gio.exe\""),
     {{"Rel\xC3\xB3gio", "\"D:\\Ferramentas\\Rel\xC3\xB3gio.exe\""}}},
    {"EscapedBackslashesStayDoubled",
     R"({"action":"set-autostart","enable":"1","exePath":"C:\\Program Files\\App\\app.exe"})", {}, 0, 0, 0,
     kSuccess, written("Quillane", R"("C:\\Program Files\\App\\app.exe")"),
     {{"Quillane", R"("C:\\Program Files\\App\\app.exe")"}}},
    {"EscapedQuoteEndsTheName", R"({"action":"set-autostart","enable":"1","name":"a\"b","exePath":"C:\app.exe"})",
     {}, 0, 0, 0, kSuccess, written(R"(a\)", R"("C:\app.exe")"), {{R"(a\)", R"("C:\app.exe")"}}},
    {"FalseRemoves", R"({"action":"set-autostart","enable":"false","exePath":"C:\app.exe"})", kInstalled, 0, 0, 0,
     kSuccess, removed("Quillane"), kOther},
    {"ZeroRemoves", R"({"action":"set-autostart","enable":"0","exePath":"x"})", kInstalled, 0, 0, 0, kSuccess,
     removed("Quillane"), kOther},
    {"CapitalTrueRemoves", R"({"action":"set-autostart","enable":"TRUE","exePath":"x"})", kInstalled, 0, 0, 0,
     kSuccess, removed("Quillane"), kOther},
    {"BareTrueReadsTheNextKeyAndRemoves", R"({"action":"set-autostart","enable":true,"exePath":"C:\app.exe"})",
     kInstalled, 0, 0, 0, kSuccess, removed("Quillane"), kOther},
    {"RemovesNamedValue", R"({"action":"set-autostart","enable":"no","name":"Other","exePath":"x"})", kInstalled,
     0, 0, 0, kSuccess, removed("Other"), {{"Quillane", "\"C:\\app.exe\""}}},
    {"RemovingAnAbsentValueSucceeds", R"({"action":"set-autostart","enable":"false","exePath":"x"})", kOther, 0,
     0, 0, kSuccess, removed("Quillane"), kOther},
    {"RemovalWithoutExePathTouchesNothing", R"({"action":"set-autostart","enable":"false"})", kInstalled, 0, 0, 0,
     kAutostartArgs, {}, kInstalled},
    {"AddWithoutExePath", R"({"action":"set-autostart","enable":"1","exePath":""})", kOther, 0, 0, 0, kAutostartArgs,
     {}, kOther},
    {"WithoutEnable", R"({"action":"set-autostart","exePath":"C:\app.exe"})", kInstalled, 0, 0, 0, kAutostartArgs, {},
     kInstalled},
    // The registry would end these texts at the zero byte.
    {"ZeroInNameAddingTouchesNothing",
     std::string(R"({"action":"set-autostart","enable":"1","name":"Other)") + '\0' +
         R"(zzz","exePath":"C:\app.exe"})",
     kInstalled, 0, 0, 0, kRunKeyWriteFailed, {}, kInstalled},
    {"ZeroInNameRemovingTouchesNothing",
     std::string(R"({"action":"set-autostart","enable":"0","name":"Quillane)") + '\0' + R"(zzz","exePath":"x"})",
     kInstalled, 0, 0, 0, kRunKeyRemoveFailed, {}, kInstalled},
    {"ZeroInExePath",
     std::string(R"({"action":"set-autostart","enable":"true","exePath":"C:\app.exe)") + '\0' + R"(\evil.exe"})",
     kOther, 0, 0, 0, kRunKeyWriteFailed, {}, kOther},
    {"ZeroInArgsEvenWhenRemoving",
     std::string(R"({"action":"set-autostart","enable":"no","exePath":"x","args":"-a)") + '\0' + R"("})",
     kInstalled, 0, 0, 0, kRunKeyRemoveFailed, {}, kInstalled},
    {"ZeroOnlyAfterTheValueIsIgnored",
     std::string(R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe"})") + '\0',
     kOther, 0, 0, 0, kSuccess, written("Quillane", R"("C:\app.exe")"), kInstalled},
    {"MissingFieldsWinOverAZero",
     std::string(R"({"action":"set-autostart","enable":"1","name":"a)") + '\0' + R"("})", kOther, 0, 0, 0,
     kAutostartArgs, {}, kOther},
    {"KeyCannotBeOpened", R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe"})", kOther, 5, 0, 0,
     kRunKeyOpenFailed, {"RegCreateKeyEx -> 5"}, kOther},
    {"ValueCannotBeWritten", R"({"action":"set-autostart","enable":"1","exePath":"C:\app.exe"})", kOther, 0, 5, 0,
     kRunKeyWriteFailed, written("Quillane", R"("C:\app.exe")"), kOther},
    {"ValueCannotBeRemoved", R"({"action":"set-autostart","enable":"0","exePath":"x"})", kInstalled, 0, 0, 5,
     kRunKeyRemoveFailed, removed("Quillane"), kInstalled},
};

// Failing cases are reported by name.
void PrintTo(const AutostartCase& c, std::ostream* out) { *out << c.name; }

// The name passed at the instantiation below becomes the test name, so each case name must be
// unique and usable as an identifier.
class AutostartTest : public testing::TestWithParam<AutostartCase> {};

TEST_P(AutostartTest, AnswersAndCallsTheRegistryAsExpected) {
  const AutostartCase& c = GetParam();
  // A new result file per case, so each document read back is this case's own.
  const ResultFile file = ResultFile::fresh();
  FakeRunKey runKey;
  runKey.values = c.before;
  runKey.openStatus = c.openStatus;
  runKey.setStatus = c.setStatus;
  runKey.deleteStatus = c.deleteStatus;
  // The fake gets the result file, so each close can be logged relative to the document being
  // written.
  runKey.result = &file;
  const RegistryOps ops = runKey.ops();

  const Outcome outcome = runAction(setAutostart, ops, file, c.request);

  EXPECT_EQ(outcome.document, c.document);
  // 0 only for kSuccess; every failure document returns 1.
  EXPECT_EQ(outcome.returned, c.document == kSuccess ? 0 : 1);
  // For a failed open, only the open is logged; for a failed set or delete, the close is still
  // logged and the values are left as they were.
  EXPECT_EQ(runKey.calls, c.calls);
  EXPECT_EQ(runKey.values, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutostartTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AutostartCase>& info) { return info.param.name; });

// The second request uses "true" and no args: the value is overwritten, not duplicated, and the
// second open is logged as k2 because the fake numbers its handles across opens.
TEST(AutostartSequence, AddingTwiceKeepsOneValueWithTheSecondData) {
  FakeRunKey runKey;
  const RegistryOps ops = runKey.ops();
  const ResultFile first = ResultFile::fresh();
  const ResultFile second = ResultFile::fresh();
  EXPECT_EQ(runAction(setAutostart, ops, first,
                      R"({"action":"set-autostart","enable":"1","exePath":"C:\a.exe","args":"--one"})")
                .document,
            kSuccess);
  EXPECT_EQ(runAction(setAutostart, ops, second, R"({"action":"set-autostart","enable":"true","exePath":"C:\b.exe"})")
                .document,
            kSuccess);
  EXPECT_EQ(runKey.values, (Values{{"Quillane", R"("C:\b.exe")"}}));
  const std::vector<std::string> calls = {
      "RegCreateKeyEx -> k1", R"(RegSetValueEx k1 [Quillane] = ["C:\a.exe" --one])", "RegCloseKey k1 before document",
      "RegCreateKeyEx -> k2", R"(RegSetValueEx k2 [Quillane] = ["C:\b.exe"])", "RegCloseKey k2 before document"};
  EXPECT_EQ(runKey.calls, calls);
}

// A platform with its own command-line form (desktop files) stores that.
TEST(AutostartSequence, APlatformsOwnCommandLineFormIsStored) {
  FakeRunKey runKey;
  RegistryOps ops = runKey.ops();
  // commandLine decides how exePath and args become the stored data. Here "/opt/My $App" with
  // --tray is stored as "/opt/My \$App" --tray instead of the plain quoted form.
  ops.commandLine = desktopExecLine;
  const ResultFile file = ResultFile::fresh();
  EXPECT_EQ(runAction(setAutostart, ops, file,
                      R"({"action":"set-autostart","enable":"1","exePath":"/opt/My $App","args":"--tray"})")
                .document,
            kSuccess);
  EXPECT_EQ(runKey.values, (Values{{"Quillane", R"("/opt/My \$App" --tray)"}}));
}

}  // namespace
