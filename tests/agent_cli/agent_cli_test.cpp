// action_agent.exe as the host starts it: an exact UTF-16 command line,
// then the exit code, the result file's bytes and the folder around it.
// Every run also checks that the agent wrote nothing to stdout or stderr.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base64_encode.h"

namespace {

// Skips null and INVALID_HANDLE_VALUE, since CreateFileW reports failure with the latter and
// CreateProcessW outputs may be null.
struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Byte-to-wchar_t widening, correct only for ASCII such as base64 text.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Expects action_agent.exe in the same folder as this test executable; with no separator in the
// path, npos + 1 is 0 and the bare name is used.
std::wstring agentExe() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"action_agent.exe";
}

// Quotes one argument so that the standard argument splitting gives it back
// unchanged (backslashes doubled only before a quote or the closing quote).
std::wstring quote(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// Opens with every share mode, so a file still held open elsewhere can be read. It returns nullopt
// only when the file cannot be opened, which tells a missing file from an empty one.
std::optional<std::string> readFile(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// CREATE_ALWAYS truncates any existing file; a failed ASSERT only leaves this helper, and the
// calling test goes on.
void writeFile(const std::wstring& path, const std::string& bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

// Names in a folder, sorted; "." and ".." left out.
std::vector<std::wstring> listFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Depth-first: files and subfolders are removed before their folder, and failures are ignored.
void removeTree(const std::wstring& folder) {
  for (const std::wstring& name : listFolder(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      removeTree(path);
    } else {
      DeleteFileW(path.c_str());
    }
  }
  RemoveDirectoryW(folder.c_str());
}

// Expected result documents byte for byte, with their non-ASCII text as UTF-8 escape sequences.
const std::string kSuccess = R"({"success":true})";
const std::string kArgsError =
    "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"Argumentos inv\xc3\xa1lidos\"}";
const std::string kUnknown =
    "{\"success\":false,\"code\":\"UNKNOWN_ACTION\",\"message\":\"A\xc3\xa7\xc3\xa3o desconhecida\"}";
const std::string kKillArgs =
    "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"pid ou processName requerido\"}";
const std::string kKillByName =
    "{\"success\":false,\"code\":\"NOT_IMPLEMENTED\",\"message\":\"kill by processName n\xc3\xa3o implementado\"}";

// A request answered with the success document: this test's own process
// set to normal priority, which changes nothing.
std::wstring successPayload() {
  // The mode "normal" on this test's own pid is a real action that succeeds and changes nothing.
  return widen(encodeBase64(R"({"action":"set-priority","pid":")" + std::to_string(GetCurrentProcessId()) +
                            R"(","mode":"normal"})"));
}

std::wstring quitPayload() { return widen(encodeBase64(R"({"action":"quit"})")); }

// exitCode starts at STILL_ACTIVE, which is what a run that never started returns.
struct AgentRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
  std::string err;
};

// One folder per test: `work` is the agent's working directory and holds
// only what the agent writes; `io` catches its standard handles.
class AgentCli : public testing::Test {
 protected:
  // pid plus a counter that lives across tests in the process gives each test a fresh root folder.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    root_ = std::wstring(temp, n) + L"agent-cli-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    work_ = root_ + L"\\work";
    io_ = root_ + L"\\io";
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(work_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(io_.c_str(), nullptr));
  }
  void TearDown() override { removeTree(root_); }

  std::wstring inWork(const std::wstring& name) const { return work_ + L"\\" + name; }

  // Quotes every argument, so empty ones survive as "" and reach the agent as empty values.
  AgentRun run(const std::vector<std::wstring>& args) {
    std::wstring tail;
    for (const std::wstring& arg : args) tail += L" " + quote(arg);
    return runLine(tail);
  }

  // `tail` is the command line after the quoted program path, as is.
  AgentRun runLine(const std::wstring& tail) {
    // The output files are inheritable and passed as the agent's standard handles, with no
    // standard input and the working directory set to work_.
    AgentRun result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::wstring outPath = io_ + L"\\out", errPath = io_ + L"\\err";
    Handle out(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    Handle err(CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    const std::wstring exe = agentExe();
    std::wstring line = quote(exe) + tail;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, work_.c_str(), &startup,
                        &started)) {
      ADD_FAILURE() << "cannot start the agent, error " << GetLastError();
      return result;
    }
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    // After 30 s the agent is killed with exit code 99, so a hang shows as a failure instead of
    // stopping the suite.
    if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
      TerminateProcess(process.get(), 99);
      WaitForSingleObject(process.get(), 5000);
      ADD_FAILURE() << "the agent did not end within 30 s";
    }
    GetExitCodeProcess(process.get(), &result.exitCode);
    // The test's own handles are closed before the files are read back.
    out.reset();
    err.reset();
    // "<missing>" can never equal "", so an output file that could not be read also fails the
    // checks below.
    result.out = readFile(outPath).value_or("<missing>");
    result.err = readFile(errPath).value_or("<missing>");
    EXPECT_EQ(result.out, "") << "standard output";
    EXPECT_EQ(result.err, "") << "standard error";
    return result;
  }

  std::wstring root_, work_, io_;
};

// ---- Command line and mode table ----------------------------------------

// Placeholders in the argument lists, filled in per run.
const std::wstring kResult = L"<result>";    // work\r.json, full path
// Each placeholder is replaced with a real path or payload in ExitCodeAndWhatIsWritten before the
// agent runs.
const std::wstring kOther = L"<other>";      // work\other.json, full path
const std::wstring kOk = L"<ok>";            // payload answered with success
const std::wstring kQuit = L"<quit>";        // payload with action "quit"

// One command-line case: the argument list, the expected exit code and what work must hold
// afterwards.
struct LineCase {
  const char* name;
  std::vector<std::wstring> args;
  DWORD exitCode;
  std::optional<std::string> resultDocument;  // in work\r.json; nullopt: work stays empty
};

// Lets gtest print the case by its name in failure messages.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTable : public AgentCli, public testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineTable, ExitCodeAndWhatIsWritten) {
  const LineCase& c = GetParam();
  std::vector<std::wstring> args;
  for (const std::wstring& arg : c.args) {
    // Placeholders are matched as whole arguments, plus the one "--resultFile=<result>" form used
    // by EqualsSignForm.
    if (arg == kResult) args.push_back(inWork(L"r.json"));
    else if (arg == kOther) args.push_back(inWork(L"other.json"));
    else if (arg == kOk) args.push_back(successPayload());
    else if (arg == kQuit) args.push_back(quitPayload());
    else if (arg == L"--resultFile=" + kResult) args.push_back(L"--resultFile=" + inWork(L"r.json"));
    else args.push_back(arg);
  }
  EXPECT_EQ(run(args).exitCode, c.exitCode);
  if (c.resultDocument) {
    // With a document expected, work must hold r.json and nothing else, so no stray or temporary
    // files remain.
    EXPECT_EQ(listFolder(work_), std::vector<std::wstring>{L"r.json"});
    EXPECT_EQ(readFile(inWork(L"r.json")), c.resultDocument);
  } else {
    EXPECT_EQ(listFolder(work_), std::vector<std::wstring>{});
  }
}

// Option names are exact and case-sensitive, take the next argument as their value, and the last
// one wins. An empty payload is INVALID_ARGS, while one that decodes to nothing useful ("!", "=")
// is UNKNOWN_ACTION. Without a usable result path nothing is written, and the exit code is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    testing::Values(
        LineCase{"NoArguments", {}, 1, std::nullopt},
        LineCase{"PayloadWithoutResultFile", {L"--payloadBase64", kOk}, 1, std::nullopt},
        LineCase{"ResultFileWithoutPayload", {L"--resultFile", kResult}, 1, kArgsError},
        LineCase{"EmptyPayloadValue", {L"--payloadBase64", L"", L"--resultFile", kResult}, 1, kArgsError},
        LineCase{"PayloadOptionLast", {L"--resultFile", kResult, L"--payloadBase64"}, 1, kArgsError},
        LineCase{"ResultFileOptionLast", {L"--payloadBase64", kOk, L"--resultFile"}, 1, std::nullopt},
        LineCase{"EmptyResultFileValue", {L"--resultFile", L"", L"--payloadBase64", kOk}, 1, std::nullopt},
        LineCase{"AllValuesEmpty", {L"--server", L"", L"--payloadBase64", L""}, 1, std::nullopt},
        LineCase{"EqualsSignForm", {L"--payloadBase64", kOk, L"--resultFile=" + kResult}, 1, std::nullopt},
        LineCase{"OtherLetterCase", {L"--payloadBase64", kOk, L"--ResultFile", kResult}, 1, std::nullopt},
        LineCase{"SingleHyphen", {L"--payloadBase64", kOk, L"-resultFile", kResult}, 1, std::nullopt},
        LineCase{"OptionNameAsPayload", {L"--payloadBase64", L"--resultFile", kResult}, 1, std::nullopt},
        LineCase{"OneShot", {L"--payloadBase64", kOk, L"--resultFile", kResult}, 0, kSuccess},
        LineCase{"RelativeResultPath", {L"--payloadBase64", kOk, L"--resultFile", L"r.json"}, 0, kSuccess},
        LineCase{"EmptyServerValue", {L"--server", L"", L"--payloadBase64", kOk, L"--resultFile", kResult}, 0,
                 kSuccess},
        LineCase{"StrayArguments", {L"x", L"--payloadBase64", kOk, L"--verbose", L"--resultFile", kResult, L"-"},
                 0, kSuccess},
        LineCase{"SecondPayloadWins", {L"--payloadBase64", kOk, L"--resultFile", kResult, L"--payloadBase64", kQuit},
                 1, kUnknown},
        LineCase{"SecondResultFileWins", {L"--resultFile", kOther, L"--payloadBase64", kOk, L"--resultFile", kResult},
                 0, kSuccess},
        LineCase{"QuitIsUnknownInOneShot", {L"--payloadBase64", kQuit, L"--resultFile", kResult}, 1, kUnknown},
        LineCase{"NotBase64", {L"--payloadBase64", L"!" + kOk, L"--resultFile", kResult}, 1, kUnknown},
        LineCase{"PadFirst", {L"--payloadBase64", L"=" + kOk, L"--resultFile", kResult}, 1, kUnknown}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Without a result path the request is not carried out at all: a kill
// request for a live process leaves it running; with one, it is ended.
TEST_F(AgentCli, PayloadWithoutResultFileRunsNothing) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = quote(self);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION victim{};
  ASSERT_TRUE(CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &victim));
  Handle process(victim.hProcess);
  Handle thread(victim.hThread);
  const std::wstring kill =
      widen(encodeBase64(R"({"action":"kill-process","pid":")" + std::to_string(victim.dwProcessId) + R"("})"));

  // Without --resultFile the run exits 1 and the target is still alive.
  EXPECT_EQ(run({L"--payloadBase64", kill}).exitCode, 1u);
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The same payload with a result path ends the target within five seconds.
  EXPECT_EQ(run({L"--payloadBase64", kill, L"--resultFile", inWork(L"r.json")}).exitCode, 0u);
  EXPECT_EQ(WaitForSingleObject(process.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Ends the target here if the kill did not, so no suspended copy outlives the test.
  if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process.get(), 1);
}

// With --server the agent serves the folder and quits on the request there. r.json is never
// created, so work holds only "served".
TEST_F(AgentCli, ServerValueWinsAndTheResultPathIsNeverWritten) {
  const std::wstring folder = inWork(L"served");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  writeFile(folder + L"\\request-q.json", R"({"action":"quit"})");
  const AgentRun done =
      run({L"--payloadBase64", successPayload(), L"--resultFile", inWork(L"r.json"), L"--server", folder});
  EXPECT_EQ(done.exitCode, 0u);
  EXPECT_EQ(listFolder(work_), std::vector<std::wstring>{L"served"});
  EXPECT_EQ(readFile(folder + L"\\result-q.json"), kSuccess);
}

// The host need not quote plain arguments; they are split by the standard
// rules only, with no wildcard expansion of names in the working folder.
TEST_F(AgentCli, UnquotedArgumentsAreNotExpanded) {
  writeFile(inWork(L"a.json"), "a");
  writeFile(inWork(L"b.json"), "b");
  // The argument *.json is taken literally, not matched against names. The two existing files keep
  // their content, and the quit payload gives exit code 1.
  EXPECT_EQ(runLine(L" --payloadBase64 " + quitPayload() + L" --resultFile *.json").exitCode, 1u);
  EXPECT_EQ(listFolder(work_), (std::vector<std::wstring>{L"a.json", L"b.json"}));
  EXPECT_EQ(readFile(inWork(L"a.json")), "a");
  // Runs of spaces and a tab still separate arguments, and the quoted "r.json" receives the
  // UNKNOWN_ACTION document.
  EXPECT_EQ(runLine(L" --payloadBase64 " + quitPayload() + L"   --resultFile\t \"r.json\"").exitCode, 1u);
  EXPECT_EQ(readFile(inWork(L"r.json")), kUnknown);
}

// ---- Payload decoding ----------------------------------------------------

// A kill request cut in two at a multiple of three bytes, so each half is
// base64 on its own. Whole, it is answered NOT_IMPLEMENTED; anything
// between the halves that is not a base64 digit ends the request after the
// first half, which is answered INVALID_ARGS.
const std::string kFirstHalf = R"({"action":"kill-process")";
// Ends the request with a processName only, which the agent answers NOT_IMPLEMENTED when both
// halves are decoded.
const std::string kSecondHalf = R"(,"processName":"nnn"})";

// A case gives what is placed between the two encoded halves and the document expected in r.json.
struct PayloadCase {
  const char* name;
  std::wstring between;
  std::string expected;
};

void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class PayloadDecoding : public AgentCli, public testing::WithParamInterface<PayloadCase> {};

TEST_P(PayloadDecoding, StopsAtTheFirstNonDigit) {
  // Both halves must be whole 3-byte groups, so neither encoding carries padding and the halves
  // join cleanly.
  ASSERT_EQ(kFirstHalf.size() % 3, 0u);
  ASSERT_EQ(kSecondHalf.size() % 3, 0u);
  const std::wstring payload =
      widen(encodeBase64(kFirstHalf)) + GetParam().between + widen(encodeBase64(kSecondHalf));
  EXPECT_EQ(run({L"--payloadBase64", payload, L"--resultFile", inWork(L"r.json")}).exitCode, 1u);
  EXPECT_EQ(readFile(inWork(L"r.json")), GetParam().expected);
}

// Whitespace, pads, URL-safe digits and any non-ASCII character, including a lone surrogate, all
// count as non-digits. Each of them ends decoding after the first half.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadDecoding,
    testing::Values(PayloadCase{"Whole", L"", kKillByName},
                    PayloadCase{"LineFeed", L"\n", kKillArgs},
                    PayloadCase{"CrLf", L"\r\n", kKillArgs},
                    PayloadCase{"Space", L" ", kKillArgs},
                    PayloadCase{"Pads", L"==", kKillArgs},
                    PayloadCase{"UrlSafeDigit", L"-", kKillArgs},
                    PayloadCase{"Accented", L"\u00e1", kKillArgs},
                    PayloadCase{"SurrogatePair", L"\U0001F600", kKillArgs},
                    // Becomes U+FFFD, not nothing: the halves do not join up.
                    PayloadCase{"UnpairedHighSurrogate", std::wstring(1, wchar_t(0xD800)), kKillArgs},
                    PayloadCase{"UnpairedLowSurrogate", std::wstring(1, wchar_t(0xDC00)), kKillArgs}),
    [](const testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

// Spaces are appended until the length is 1 more than a multiple of 3. The last group then holds
// one byte, and the encoding ends in "==".
TEST_F(AgentCli, TrailingPadsDecodeLikeNone) {
  std::string request = R"({"action":"kill-process","processName":"n"})";
  while (request.size() % 3 != 1) request += ' ';
  const std::string padded = encodeBase64(request);
  ASSERT_EQ(padded.substr(padded.size() - 2), "==");
  // The same request with and without the two pads must give the same NOT_IMPLEMENTED answer.
  for (const std::string& payload : {padded, padded.substr(0, padded.size() - 2)}) {
    EXPECT_EQ(run({L"--payloadBase64", widen(payload), L"--resultFile", inWork(L"r.json")}).exitCode, 1u);
    EXPECT_EQ(readFile(inWork(L"r.json")), kKillByName) << payload;
  }
}

// The unpaired surrogate comes after the complete payload, so it only ends decoding where the
// request already ends.
TEST_F(AgentCli, UnpairedSurrogateAtTheEndOfThePayloadIsHarmless) {
  const std::wstring payload = successPayload() + wchar_t(0xDBFF);
  EXPECT_EQ(run({L"--payloadBase64", payload, L"--resultFile", inWork(L"r.json")}).exitCode, 0u);
  EXPECT_EQ(readFile(inWork(L"r.json")), kSuccess);
}

// ---- The result file -----------------------------------------------------

TEST_F(AgentCli, NonAsciiPathNamesExactlyThatFile) {
  // Folder and file names need UTF-16 beyond ASCII, including a surrogate pair, so any lossy
  // conversion would name another file.
  const std::wstring folder = inWork(L"pasta-\u00e7\u00e3o");
  const std::wstring name = L"r\u00e9sultat-\u65e5\u672c-\U0001F600.json";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  EXPECT_EQ(run({L"--payloadBase64", successPayload(), L"--resultFile", folder + L"\\" + name}).exitCode, 0u);
  EXPECT_EQ(listFolder(folder), std::vector<std::wstring>{name});
  EXPECT_EQ(readFile(folder + L"\\" + name), kSuccess);
}

// The action's exit code stands even when the result cannot be written, and the missing folder is
// never created.
TEST_F(AgentCli, MissingFolderIsNotCreatedAndTheExitCodeStands) {
  const std::wstring path = inWork(L"missing\\r.json");
  EXPECT_EQ(run({L"--payloadBase64", successPayload(), L"--resultFile", path}).exitCode, 0u);
  EXPECT_EQ(run({L"--payloadBase64", quitPayload(), L"--resultFile", path}).exitCode, 1u);
  // With no payload and an unwritable result path, the run still exits 1 and leaves work empty.
  EXPECT_EQ(run({L"--resultFile", path}).exitCode, 1u);
  EXPECT_EQ(listFolder(work_), std::vector<std::wstring>{});
}

// The old 302 bytes must be fully replaced, with no tail left past the new document.
TEST_F(AgentCli, LongerOldFileIsReplacedWhole) {
  writeFile(inWork(L"r.json"), std::string(300, 'x') + "\r\n");
  EXPECT_EQ(run({L"--payloadBase64", successPayload(), L"--resultFile", inWork(L"r.json")}).exitCode, 0u);
  EXPECT_EQ(readFile(inWork(L"r.json")), kSuccess);
}

// A hard link planted at the result path would send the document into the
// file it shares: nothing is written, and the exit code is the action's.
TEST_F(AgentCli, HardLinkAtTheResultPathIsNotWrittenThrough) {
  writeFile(inWork(L"victim"), "precious");
  ASSERT_TRUE(CreateHardLinkW(inWork(L"r.json").c_str(), inWork(L"victim").c_str(), nullptr));
  EXPECT_EQ(run({L"--payloadBase64", successPayload(), L"--resultFile", inWork(L"r.json")}).exitCode, 0u);
  // Even the INVALID_ARGS document is withheld from the linked path, and the exit code is still 1.
  EXPECT_EQ(run({L"--resultFile", inWork(L"r.json")}).exitCode, 1u);
  EXPECT_EQ(readFile(inWork(L"victim")), "precious");
  EXPECT_EQ(readFile(inWork(L"r.json")), "precious");
}

// The host may already hold the result file open for reading and writing.
TEST_F(AgentCli, WritesAFileThatAnotherProcessHoldsOpen) {
  const std::wstring path = inWork(L"r.json");
  Handle held(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          CREATE_ALWAYS, 0, nullptr));
  ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(run({L"--payloadBase64", quitPayload(), L"--resultFile", path}).exitCode, 1u);
  std::string bytes(256, '\0');
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(held.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr));
  bytes.resize(got);
  EXPECT_EQ(bytes, kUnknown);
}

}  // namespace
