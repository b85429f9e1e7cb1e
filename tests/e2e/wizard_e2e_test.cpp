// The wizard of the built console program on a real terminal: tmux runs it
// in an 80 x 25 pane, send-keys types, capture-pane reads the screen.  The
// create path writes an archive that the extract command unpacks unchanged.
// Without an interactive console the wizard refuses.  The Windows programs
// run their wizard on wine's console in the same kind of pane.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace {

using testsupport::RunCommand;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One tmux server of our own (its own socket), ended with the test.
class TmuxPane {
 public:
  TmuxPane() : socket_("zorbex-wizard-" + std::to_string(getpid())) {}
  ~TmuxPane() { RunCommand(Tmux() + " kill-server >/dev/null 2>&1"); }

  bool Start(const std::string& command) {
    return RunCommand(Tmux() + " new-session -d -x 80 -y 25 -s wizard " + Quoted(command) + " >/dev/null 2>&1") == 0;
  }
  std::string Capture() {
    std::string screen;
    RunCommand(Tmux() + " capture-pane -p -t wizard 2>/dev/null", &screen);
    return screen;
  }
  // Waits (tries times 50 ms at most) until the screen shows the text.
  bool WaitFor(const std::string& text, int tries = 400) {
    for (int i = 0; i < tries; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Literal text, then Enter when asked.
  void Type(const std::string& text, bool enter = false) {
    RunCommand(Tmux() + " send-keys -t wizard -l " + Quoted(text));
    if (enter) RunCommand(Tmux() + " send-keys -t wizard Enter");
  }
  // A named key ("Escape").
  void Key(const std::string& name) { RunCommand(Tmux() + " send-keys -t wizard " + name); }
  std::string Tmux() const { return "tmux -L " + socket_; }

 private:
  std::string socket_;
};

// A box row with the text in the step window (columns 3 to 78, ASCII text).
std::string Boxed(std::string text) {
  text.resize(76, ' ');
  return "│ " + text + " │";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(WizardE2eTest, CreateOnATerminalThenExtractUnchanged) {
  if (RunCommand("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string program = testsupport::BuiltProgram("ZRBX64c");
  if (!Exists(program)) GTEST_SKIP() << "ZRBX64c is not built";

  testsupport::TempDrive drive;
  drive.WriteFile("src/a.txt", "hello from the wizard\n");
  drive.WriteFile("src/sub/b.bin", std::string(70000, '\x01') + "end");
  drive.MakeDir("src/empty");

  TmuxPane pane;
  ASSERT_TRUE(
      pane.Start("env ZORBEX_DRIVES=C=" + drive.host() + " " + program + " /w /ini-; echo \"EXIT=$?\"; sleep 30"));
  ASSERT_TRUE(pane.WaitFor("Your choice [Create/Unpack/Quit] >>>")) << pane.Capture();

  // The main menu: the frame's lines are line characters, one cell each.
  const std::vector<std::string> menu = Lines(pane.Capture());
  ASSERT_GE(menu.size(), 25u) << pane.Capture();
  EXPECT_EQ(menu[0], std::string(29, ' ') + "ZORBEX ARCHIVER WIZARD");
  EXPECT_EQ(menu[1], "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(menu[2], "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(menu[3], Boxed("This wizard will guide you through the process of creation/extraction the"));
  EXPECT_EQ(menu[7], Boxed("   [C]reate new archive"));
  EXPECT_EQ(menu[14], Boxed("Your choice [Create/Unpack/Quit] >>> "));
  EXPECT_EQ(menu[22], "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(menu[23], "└" + Repeat("─", 78) + "┘");
  EXPECT_EQ(menu[24], std::string(12, ' ') + "v1.0.0");

  pane.Type("c");
  ASSERT_TRUE(pane.WaitFor("(Step 1/5)"));
  pane.Type("1");
  ASSERT_TRUE(pane.WaitFor("(Step 2/5)"));
  pane.Type("1");
  ASSERT_TRUE(pane.WaitFor("(Step 3/5)"));
  pane.Type("pass1234", true);
  ASSERT_TRUE(pane.WaitFor("(Step 4/5)"));
  pane.Type("C:\\src", true);
  ASSERT_TRUE(pane.WaitFor("(Step 5/5)"));
  pane.Type("C:\\w.vyk", true);
  ASSERT_TRUE(pane.WaitFor("(Review)")) << pane.Capture();
  const std::string review = pane.Capture();
  EXPECT_NE(review.find(Boxed("Password protection: Yes ; Password = \"********\" ;")), std::string::npos) << review;
  EXPECT_EQ(review.find("pass1234"), std::string::npos) << review;
  // The review echoes the paths as typed; the result lines name the files
  // where this host has them.
  EXPECT_NE(review.find(Boxed("Source path: \"C:\\src\" (not verified yet)")), std::string::npos) << review;
  pane.Type("c");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Capture();
  const std::string done = pane.Capture();
  EXPECT_NE(done.find("INFORMATION: Archive file created."), std::string::npos) << done;
  EXPECT_NE(done.find("EXIT=0"), std::string::npos) << done;
  EXPECT_NE(done.find("Compressing: " + drive.host() + "/src/a.txt - Ok ("), std::string::npos) << done;
  EXPECT_EQ(done.find("Compressing: C:"), std::string::npos) << done;
  ASSERT_TRUE(drive.Exists("w.vyk"));

  drive.MakeDir("out");
  const testsupport::ProgramRun extract =
      testsupport::RunProgram(program, {drive.host() + "/w.vyk", drive.host() + "/out", "/x", "/ini-", "/pwd=pass1234"},
                              {"ZORBEX_DRIVES=C=" + drive.host()});
  EXPECT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_EQ(testsupport::SnapshotTree(drive.host() + "/out/src"), testsupport::SnapshotTree(drive.host() + "/src"));
}

// Under wine the wizard draws its menu in colour, takes keys, and Esc
// during a long add asks the abort question (answered Yes: the add stops).
class WindowsWizardE2eTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsWizardE2eTest, MenuInColourKeysAndEscDuringAnAdd) {
  if (RunCommand("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string program = testsupport::BuiltProgram(GetParam());
  // The first run makes the shared wine prefix when it is missing.
  ASSERT_EQ(testsupport::RunProgram(program, {"/ini-", "/?"}, {}).exitCode, 0);

  testsupport::TempDrive drive;
  // Enough incompressible data that the add takes a while on one worker.
  for (int i = 0; i < 48; ++i)
    drive.WriteFile("src/part" + std::to_string(i) + ".bin", testsupport::PseudoRandom(4 << 20, uint32_t(i)));
  std::string environment = "env ZORBEX_THREADS=1";
  for (const std::string& entry : testsupport::WineEnvironment(GetParam())) environment += " " + Quoted(entry);
  TmuxPane pane;
  ASSERT_TRUE(pane.Start(environment + " " + Quoted(testsupport::WineLoader(GetParam())) + " " + Quoted(program) +
                         " /w /ini-; echo \"EXIT=$?\"; sleep 30"));
  ASSERT_TRUE(pane.WaitFor("Your choice [Create/Unpack/Quit] >>>", 400)) << pane.Capture();
  const std::vector<std::string> menu = Lines(pane.Capture());
  ASSERT_GE(menu.size(), 25u);
  EXPECT_EQ(menu[1], "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(menu[7], Boxed("   [C]reate new archive"));
  // Colour: the pane holds cells with a colour other than the default.
  std::string coloured;
  RunCommand(pane.Tmux() + " capture-pane -e -p -t wizard 2>/dev/null", &coloured);
  bool colour = false;
  for (size_t at = coloured.find("\x1b["); at != std::string::npos; at = coloured.find("\x1b[", at + 2)) {
    const std::string sequence = coloured.substr(at + 2, coloured.find('m', at) - at - 2);
    for (const std::string code :
         {"31", "32", "33", "34", "35", "36", "37", "41",  "42",  "43",  "44",  "45",  "46", "47",
          "91", "92", "93", "94", "95", "96", "97", "101", "102", "103", "104", "105", "106"})
      colour = colour || (";" + sequence + ";").find(";" + code + ";") != std::string::npos;
  }
  EXPECT_TRUE(colour) << coloured;

  pane.Type("c");
  ASSERT_TRUE(pane.WaitFor("(Step 1/5)")) << pane.Capture();
  pane.Type("1");
  ASSERT_TRUE(pane.WaitFor("(Step 2/5)"));
  pane.Type("1");
  ASSERT_TRUE(pane.WaitFor("(Step 3/5)"));
  pane.Type("pass1234", true);
  ASSERT_TRUE(pane.WaitFor("(Step 4/5)"));
  pane.Type(testsupport::ProgramPath(GetParam(), drive.host() + "/src"), true);
  ASSERT_TRUE(pane.WaitFor("(Step 5/5)"));
  pane.Type(testsupport::ProgramPath(GetParam(), drive.host() + "/w.vyk"), true);
  ASSERT_TRUE(pane.WaitFor("(Review)")) << pane.Capture();
  pane.Type("c");
  ASSERT_TRUE(pane.WaitFor("Compressing: ", 400)) << pane.Capture();
  pane.Key("Escape");
  ASSERT_TRUE(pane.WaitFor("Abort process [Yes/No]?", 400)) << pane.Capture();
  pane.Type("y");
  ASSERT_TRUE(pane.WaitFor("EXIT=", 600)) << pane.Capture();
  const std::string done = pane.Capture();
  EXPECT_EQ(done.find("INFORMATION: Archive file created."), std::string::npos) << done;
  // An aborted creation leaves no archive.
  EXPECT_FALSE(drive.Exists("w.vyk"));
}

TEST_P(WindowsWizardE2eTest, RefusedWhenInputAndOutputAreNotAConsole) {
  const testsupport::ProgramRun run =
      testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), {"/w", "/ini-"}, {}, "c\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("ERROR: The wizard needs an interactive console"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ZORBEX ARCHIVER WIZARD"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsWizardE2eTest, ::testing::ValuesIn([] {
                           std::vector<std::string> programs;
                           for (const std::string& name : testsupport::ConsolePrograms())
                             if (testsupport::IsWindowsProgram(name)) programs.push_back(name);
                           return programs;
                         }()),
                         testsupport::ProgramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsWizardE2eTest);

TEST(WizardE2eTest, RefusedWhenInputAndOutputAreNotATerminal) {
  const std::string program = testsupport::BuiltProgram("ZRBX64c");
  if (!Exists(program)) GTEST_SKIP() << "ZRBX64c is not built";
  const testsupport::ProgramRun run = testsupport::RunProgram(program, {"/w", "/ini-"}, {}, "c\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("ERROR: The wizard needs an interactive console"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ZORBEX ARCHIVER WIZARD"), std::string::npos);
}

}  // namespace
