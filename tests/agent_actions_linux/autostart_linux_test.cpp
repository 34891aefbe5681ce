// set-autostart writing and removing desktop files in a private
// configuration folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "agent_run_linux.h"
#include "expected_documents.h"
#include "temp_dir.h"

namespace {

using namespace expected;
namespace fs = std::filesystem;

// Gives each test a fresh temporary home and points XDG_CONFIG_HOME at its "config" subfolder, so
// every entry the agent writes lands under config/autostart inside that home.
class Autostart : public testing::Test {
 protected:
  // `fields` is a run of JSON members without braces; for example "\"enable\":\"1\"" becomes
  // {"action":"set-autostart","enable":"1"}.
  AgentAnswer run(const std::string& fields) {
    return runAgent(R"({"action":"set-autostart",)" + fields + "}", AgentRun{{{"XDG_CONFIG_HOME", config.string()}}});
  }
  // For "Tool" this is <config>/autostart/Tool.desktop.
  fs::path entry(const std::string& name) const { return config / "autostart" / (name + ".desktop"); }
  // Each file name is followed by ';', in directory order. directory_iterator throws when the
  // folder is missing, so an empty listing also shows that the folder exists.
  std::string folderListing() const {
    std::string names;
    for (const auto& file : fs::directory_iterator(config / "autostart")) names += file.path().filename().string() + ";";
    return names;
  }

  // home must be declared before config, because config is built from home.path and members are
  // initialised in declaration order.
  TempDir home;
  fs::path config = home.path / "config";
};

// The exact bytes expected in an entry: four newline-terminated lines and no other keys.
std::string entryText(const std::string& name, const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
}

// Without a "name" field the entry is called Quillane, and Exec is just the quoted exePath.
TEST_F(Autostart, AddsTheDefaultEntryInAFolderItCreates) {
  const AgentAnswer answer = run(R"("enable":"1","exePath":"/opt/Quillane/quillane")");
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(readFileBytes(entry("Quillane")), entryText("Quillane", "\"/opt/Quillane/quillane\""));
  EXPECT_EQ(folderListing(), "Quillane.desktop;");  // no temporary file left
}

TEST_F(Autostart, ExecQuotesThePathAndAppendsTheArguments) {
  struct Case {
    const char* exePathJson;
    const char* args;
    const char* exec;  // as stored in the file
  };
  // exePathJson is raw JSON text. A percent sign is doubled ("%" becomes "%%"), UTF-8 bytes pass
  // through unchanged, and args follow the closing quote after one space.
  const Case cases[] = {
      {"/opt/My App/run", "--minimized --tray", R"("/opt/My App/run" --minimized --tray)"},
      // Backtick and dollar take a backslash, which the file doubles; a
      // backslash takes one for the quoting and both are doubled for the
      // file. (A request value cannot hold a double quote.)
      {R"(/opt/a`b$c)", "", R"("/opt/a\\`b\\$c")"},
      {R"(/opt/back\\slash)", "", R"("/opt/back\\\\\\\\slash")"},
      {"/opt/100%/run", "", R"("/opt/100%%/run")"},
      {"/opt/Aplica\xC3\xA7\xC3\xA3o/run", "-x", "\"/opt/Aplica\xC3\xA7\xC3\xA3o/run\" -x"},
  };
  // Every case uses the name "Case", so each run overwrites the previous entry, and the file read
  // back comes from that case alone.
  for (const Case& c : cases) {
    std::string fields = R"("enable":"true","name":"Case","exePath":")" + std::string(c.exePathJson) + "\"";
    // The field is left out when args is empty, so those cases cover a request with no args at
    // all.
    if (c.args[0] != '\0') fields += R"(,"args":")" + std::string(c.args) + "\"";
    EXPECT_EQ(run(fields).document, kSuccess) << c.exePathJson;
    EXPECT_EQ(readFileBytes(entry("Case")), entryText("Case", c.exec)) << c.exePathJson;
  }
}

TEST_F(Autostart, AddingTwiceKeepsTheSecondAndRemovingDeletes) {
  EXPECT_EQ(run(R"("enable":"true","name":"Tool","exePath":"/bin/first")").document, kSuccess);
  EXPECT_EQ(run(R"("enable":"true","name":"Tool","exePath":"/bin/second")").document, kSuccess);
  EXPECT_EQ(readFileBytes(entry("Tool")), entryText("Tool", "\"/bin/second\""));
  // "TRUE" removes the entry just as "false" and "0" do. After the first pass the entry is already
  // gone. The exePath value plays no part when removing.
  for (const char* enable : {"false", "0", "TRUE"}) {
    const AgentAnswer answer = run(R"("enable":")" + std::string(enable) + R"(","name":"Tool","exePath":"x")");
    EXPECT_EQ(answer.document, kSuccess) << enable;  // an absent entry counts as removed
    EXPECT_EQ(answer.exitCode, 0) << enable;
    EXPECT_FALSE(fs::exists(entry("Tool"))) << enable;
  }
}

// A symlink stands at the entry path and points to a file outside the folder. The agent must
// replace the link itself and leave the target holding "keep".
TEST_F(Autostart, ALinkInPlaceOfTheEntryIsReplacedNotWrittenThrough) {
  fs::create_directories(config / "autostart");
  const fs::path outside = home.path / "outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, entry("Quillane"));
  EXPECT_EQ(run(R"("enable":"1","exePath":"/bin/app")").document, kSuccess);
  EXPECT_FALSE(fs::is_symlink(entry("Quillane")));
  EXPECT_EQ(readFileBytes(entry("Quillane")), entryText("Quillane", "\"/bin/app\""));
  EXPECT_EQ(readFileBytes(outside), "keep");
}

TEST_F(Autostart, NamesThatAreNotPlainFileNamesAreRefused) {
  // std::string("a\0b", 3) keeps the embedded NUL byte, which a plain C string would cut off at
  // 'a'.
  const std::string names[] = {"a/b", ".", "..", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    const std::string field = R"("name":")" + name + "\"";
    EXPECT_EQ(run(R"("enable":"1","exePath":"/bin/app",)" + field).document, kRunKeyWriteFailed) << name;
    EXPECT_EQ(run(R"("enable":"0","exePath":"/bin/app",)" + field).document, kRunKeyRemoveFailed) << name;
  }
  EXPECT_EQ(folderListing(), "");
}

// create_directories also makes config/autostart, so only the entry path itself is blocked.
TEST_F(Autostart, FailuresOfTheFolderAndTheEntry) {
  // A directory where the entry would go cannot be removed.
  fs::create_directories(entry("Dir"));
  EXPECT_EQ(run(R"("enable":"0","name":"Dir","exePath":"x")").document, kRunKeyRemoveFailed);
  EXPECT_EQ(run(R"("enable":"1","name":"Dir","exePath":"x")").document, kRunKeyWriteFailed);
  // A file where the folder would go: the folder cannot be made.
  std::ofstream(home.path / "file") << "";
  // XDG_CONFIG_HOME names a regular file, so no autostart folder can be made beneath it. This is
  // the one failure here that is checked for exit code 1.
  const AgentAnswer answer = runAgent(R"({"action":"set-autostart","enable":"1","exePath":"/bin/app"})",
                                      AgentRun{{{"XDG_CONFIG_HOME", (home.path / "file").string()}}});
  EXPECT_EQ(answer.document, kRunKeyOpenFailed);
  EXPECT_EQ(answer.exitCode, 1);
}

TEST_F(Autostart, WithoutAnAbsoluteConfigHomeTheEntryGoesUnderHome) {
  // An empty value removes XDG_CONFIG_HOME from the agent's environment. The relative value is
  // ignored in the same way, so both fall back to $HOME/.config.
  for (const char* configHome : {"", "relative/config"}) {
    const AgentAnswer answer = runAgent(R"({"action":"set-autostart","enable":"1","exePath":"/bin/app"})",
                                        AgentRun{{{"XDG_CONFIG_HOME", configHome}, {"HOME", home.path.string()}}});
    EXPECT_EQ(answer.document, kSuccess) << configHome;
    EXPECT_EQ(readFileBytes(home.path / ".config/autostart/Quillane.desktop"), entryText("Quillane", "\"/bin/app\""))
        << configHome;
    // The entry is deleted so that the next iteration proves the agent writes it again.
    fs::remove(home.path / ".config/autostart/Quillane.desktop");
  }
}

}  // namespace
