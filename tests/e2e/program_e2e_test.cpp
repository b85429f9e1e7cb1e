// The built console programs started without arguments and with the help
// switch: exact output (plain text, host line ends) and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "tests/support/commands_e2e.h"

namespace {

// Compared whole against run.output, so any changed word, blank line or line end in the banner or
// the closing note fails the test; this output carries LF line ends only, since the help test
// requires that run.output holds no CR.
const char kBannerAndClosing[] =
    "\n"
    "Quillmoor archiver for Microsoft Windows (console version)\n"
    "Version 1.0.0, release date 11.06.2026\n"
    "\n"
    "\n"
    "INFORMATION: This program must be run with command line parameter(s).\n"
    "             Run application with \"/?\" parameter to obtain help.\n";

class ProgramE2eTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    struct stat info;
    // Skipping in SetUp marks every test of a program that was not built as skipped rather than
    // failed; stat only checks that the path exists.
    if (stat(testsupport::BuiltProgram(GetParam()).c_str(), &info) != 0) GTEST_SKIP() << GetParam() << " is not built";
  }
};

TEST_P(ProgramE2eTest, NoArgumentsPrintsTheClosingInformationAndExits2) {
  const testsupport::ProgramRun run = testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), {}, {});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, kBannerAndClosing);
}

TEST_P(ProgramE2eTest, HelpIsPlainTextAndExits0) {
  // /ini- keeps a ZORBEX.INI beside the built program from changing what the help run does.
  const testsupport::ProgramRun run =
      testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), {"/ini-", "/?"}, {});
  EXPECT_EQ(run.exitCode, 0);
  // No colour codes, no markers in redirected output, and the host's line
  // ends: LF on Linux, CR LF (every one of them) on Windows.
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.output.find('~'), std::string::npos);
  EXPECT_EQ(run.output.find('\r'), std::string::npos);
  if (testsupport::IsWindowsProgram(GetParam())) {
    size_t lineEnds = 0;
    // Counts every LF in the raw bytes and checks the byte before each; the count goes up in the
    // loop step, so lineEnds ends equal to the number of LFs found.
    for (size_t at = run.raw.find('\n'); at != std::string::npos; at = run.raw.find('\n', at + 1), ++lineEnds)
      EXPECT_TRUE(at > 0 && run.raw[at - 1] == '\r') << "a line end without CR at " << at;
    // More than 20 line ends shows the check ran over the help text and not over an empty or short
    // output.
    EXPECT_GT(lineEnds, 20u);
  } else {
    // Nothing is converted on Linux: the raw bytes and the compared output must be identical.
    EXPECT_EQ(run.raw, run.output);
  }
  EXPECT_NE(run.output.find("\nProgram syntax:\n\n  ZRBX32c.exe [Archive file/Path]"), std::string::npos);
  const std::string tail =
      "  /?, /help\n     Display help.\n\n"
      "These options disable action if postfixed with the \"-\" symbol:\n"
      "  /a /x /r /t /l /f /p /d2sfx /sfx2d /i /e /w /at=[0|1|2|3|4|5|6] /o /m /ap /ini /mt /?\n\n"
      "Default options:\n  /at=0 /o /m /ap- /ini- /mt-\n\n";
  // Keeps the substr below in range: a shorter output would make the start offset wrap around.
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramE2eTest, ::testing::ValuesIn(testsupport::ConsolePrograms()),
                         testsupport::ProgramName);

}  // namespace
