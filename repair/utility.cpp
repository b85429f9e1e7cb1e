// The utility's dialogue: switches, the password, progress on the terminal,
// the report, the question before writing and the exit code.
#include "repair/utility.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/archive_check.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace repair {

namespace {

// Written through Say, so each bare "\n" here reaches the terminal as the platform's line end; the
// exit codes listed are the TUtilityExit values that Check and RunReconstructionUtility return.
constexpr char kHelp[] =
    "Usage: ZRBXRU32 <archive> [/pwd=PASSWORD] [/y | /n] [/wait]\n"
    "\n"
    "Checks every byte of an archive (.vyk or self-extracting .exe): the header,\n"
    "both copies of the folder and file structures, and every segment of every\n"
    "file. When damage is found, writes a repaired archive beside it, named\n"
    "\"<name> (repaired).vyk\", holding every folder and every intact file; the\n"
    "original is never changed.\n"
    "\n"
    "  /pwd=PASSWORD  password of a protected archive (asked for when missing)\n"
    "  /y             write the repaired archive without asking\n"
    "  /n             check only, write nothing\n"
    "  /wait          wait for Enter before ending (a window of its own)\n"
    "  /?             this help\n"
    "\n"
    "Exit codes: 0 the archive is intact; 1 damage found (and the repaired\n"
    "archive written with the losses listed); 2 bad usage, not an archive,\n"
    "nothing recoverable or a wrong password; 3 the repaired archive could not\n"
    "be written.\n";

// Adds "s" unless n is exactly 1: Count(1, "file") gives "1 file", Count(0, "folder") gives "0
// folders".
std::string Count(size_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// Each "\n" becomes platform::LineEnd(), so on Windows "a\nb" goes out as "a\r\nb"; callers pass
// bare "\n" only.
void Say(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += platform::LineEnd();
    else
      out += c;
  }
  platform::WriteStandardOutput(out);
}
void Line(const std::string& text) { Say(text + "\n"); }

// A switch in either form ("/y", "-y"), any case.
bool IsSwitch(const std::string& argument, const std::string& name) {
  // The length must be the name plus one switch character, so "/yes" does not match "y"; only the
  // argument is lowered, so names are given in lower case.
  if (argument.size() != name.size() + 1 || (argument[0] != '/' && argument[0] != '-')) return false;
  return engine::LowerAscii(argument.substr(1)) == name;
}
// The prefix carries its own switch character ("/pwd="), skipped in the comparison so "-PWD=x"
// matches too; the argument must be longer than the prefix, so a bare "/pwd=" is not a password
// and falls through to the archive slot.
bool HasPrefix(const std::string& argument, const std::string& prefix) {
  return argument.size() > prefix.size() && (argument[0] == '/' || argument[0] == '-') &&
         engine::LowerAscii(argument.substr(1, prefix.size() - 1)) == prefix.substr(1);
}

// passwordGiven is set together with password, which then always holds at least one character;
// Check asks for a password only when it is false.
struct Switches {
  std::string archive;
  std::string password;
  bool passwordGiven = false, yes = false, no = false, wait = false, help = false;
};

// False (with the reason) for bad usage.
bool ParseSwitches(const std::vector<std::string>& arguments, Switches& s, std::string& reason) {
  // Any argument that matches no switch, an unknown one like "/x" included, is taken as the
  // archive, and a second such argument is bad usage.
  for (const std::string& a : arguments) {
    if (IsSwitch(a, "?") || IsSwitch(a, "h") || IsSwitch(a, "help")) {
      s.help = true;
    } else if (IsSwitch(a, "y")) {
      s.yes = true;
    } else if (IsSwitch(a, "n")) {
      s.no = true;
    } else if (IsSwitch(a, "wait")) {
      s.wait = true;
    } else if (HasPrefix(a, "/pwd=")) {
      s.password = a.substr(5);
      s.passwordGiven = true;
    } else if (s.archive.empty()) {
      s.archive = a;
    } else {
      reason = "more than one archive given";
      return false;
    }
  }
  // Checked after every argument, so "/n ... /y" in either order is refused.
  if (s.yes && s.no) {
    reason = "/y and /n exclude each other";
    return false;
  }
  // Help needs no archive; with help and an archive both, RunReconstructionUtility shows the help
  // and checks nothing.
  if (s.archive.empty() && !s.help) {
    reason = "no archive given";
    return false;
  }
  return true;
}

// Asks a yes/no question; false at the end of input.
bool AskYes(const std::string& question) {
  // Only a lone Y or N, in either case, ends the loop; an empty line or any other answer asks
  // again.
  for (;;) {
    Say(question + " [Y/N]? ");
    std::string answer;
    if (!platform::ReadStandardInputLine(answer)) {
      // Ends the prompt's line before end of input is taken as No.
      Line("");
      return false;
    }
    if (answer == "y" || answer == "Y") return true;
    if (answer == "n" || answer == "N") return false;
  }
}

// Shows bytes checked of all on one line of the terminal, at most once per
// whole percent.
class ProgressLine {
 public:
  explicit ProgressLine(bool shown) : shown_(shown) {}
  // Integer percent: 1 MiB done of 3 MiB gives 33; further calls within the same percent write
  // nothing, and a total of 0 writes nothing.
  void operator()(uint64_t done, uint64_t total) {
    if (!shown_ || total == 0) return;
    const unsigned percent = unsigned(done * 100 / total);
    if (percent == last_) return;
    last_ = percent;
    platform::WriteStandardOutput("\rChecked " + Mebibytes(done) + " of " + Mebibytes(total) + " MiB (" +
                                  std::to_string(percent) + "%)   ");
  }
  void End() {
    // Clears only when something was written, overwriting with 60 spaces and returning to column 0
    // so the report starts on a clean line.
    if (shown_ && last_ != kNone) platform::WriteStandardOutput("\r" + std::string(60, ' ') + "\r");
  }

 private:
  static std::string Mebibytes(uint64_t bytes) {
    // Truncates to tenths: 1572864 bytes gives tenths = 15, shown as "1.5".
    const uint64_t tenths = bytes * 10 / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  // Sentinel no percent equals, so the first call always writes, 0% included.
  static constexpr unsigned kNone = ~0u;
  bool shown_;
  unsigned last_ = kNone;
};

int Check(const Switches& s) {
  const bool interactive = platform::IsInteractiveTerminal();
  const std::string drivePath = platform::ToDrivePath(s.archive);
  Line("Checking \"" + engine::EscapeControlCharacters(s.archive) + "\"");
  engine::TArchiveCheck check;
  if (!engine::ReadArchiveStructures(drivePath, check)) {
    for (const std::string& line : engine::CheckReport(check)) Line(line);
    return ueUnrecoverable;
  }
  std::string password = s.password;
  // Asks only for an encrypted archive with no /pwd= on an interactive terminal; an empty answer
  // leaves password empty, which the strength test below lets through.
  if (check.encrypted && !s.passwordGiven && interactive) {
    Say("The archive is protected. Password (Enter: check the stored data only): ");
    platform::ReadLineWithoutEcho(password);
  }
  // Refuses a non-empty weak password with exit 2 before any file data is read.
  if (!password.empty() && !engine::IsPasswordStrong(password)) {
    Line("The archive cannot be recovered: a password has at least 8 characters.");
    return ueUnrecoverable;
  }
  ProgressLine progress(interactive);
  try {
    // An unencrypted archive gets an empty password even when /pwd= was given.
    engine::CheckFileData(check, check.encrypted ? password : std::string(),
                          [&progress](uint64_t done, uint64_t total) { progress(done, total); });
  } catch (const std::exception& error) {
    // End runs on both paths so the progress line is gone before any further text.
    progress.End();
    Line(std::string("The archive cannot be checked: ") + error.what());
    return ueUnrecoverable;
  }
  progress.End();
  for (const std::string& line : engine::CheckReport(check)) Line(line);

  // Intact and Unrecoverable return at once; only Damaged goes on to the writing step.
  switch (check.State()) {
    case engine::TArchiveState::Intact: return ueIntact;
    case engine::TArchiveState::Unrecoverable: return ueUnrecoverable;
    case engine::TArchiveState::Damaged: break;
  }
  if (s.no) return ueDamaged;
  // Without /y a non-interactive run never writes, so unattended runs need /y.
  if (!s.yes) {
    if (!interactive) {
      Line("Nothing written: run again with /y to write the repaired archive.");
      return ueDamaged;
    }
    // AskYes is false at end of input, which counts as No.
    if (!AskYes("Write a repaired archive with the " + std::to_string(check.IntactFiles()) + " intact files")) {
      Line("Nothing written.");
      return ueDamaged;
    }
  }
  std::string repaired;
  // Success fills repaired with the new archive's path and still returns 1, since damage was
  // found; every failure below returns 3.
  switch (engine::WriteRepairedArchive(check, repaired)) {
    case 0:
      Line("Repaired archive written: \"" + engine::EscapeControlCharacters(platform::DisplayPath(repaired)) + "\" (" +
           Count(check.IntactFiles(), "file") + ", " + Count(check.folders.size(), "folder") + ").");
      return ueDamaged;
    case engine::svNoFolder:
    case engine::svCannotCreate: Line("ERROR: The repaired archive cannot be created beside the archive."); break;
    case engine::svCannotRead: Line("ERROR: The archive changed or cannot be read any more; nothing written."); break;
    case engine::svNoName: Line("ERROR: Every name for the repaired archive is taken; nothing written."); break;
    default: Line("ERROR: The repaired archive could not be written (is the disk full?); nothing written."); break;
  }
  return ueWriteFailed;
}

}  // namespace

int RunReconstructionUtility(const std::vector<std::string>& arguments) {
  Switches s;
  std::string reason;
  // Starts at 2, so bad usage returns 2; help alone returns 0.
  int code = ueUnrecoverable;
  const bool parsed = ParseSwitches(arguments, s, reason);
  // The banner comes first, before any error, help or report.
  Line("Zorbex Reconstruction Utility");
  if (!parsed) {
    Line("ERROR: " + reason + ".\n");
    Say(kHelp);
  } else if (s.help) {
    Say(kHelp);
    code = ueIntact;
  } else {
    code = Check(s);
  }
  // In a window of its own the report stays until it has been read.
  if ((s.wait || platform::OwnsConsoleWindow()) && platform::IsInteractiveTerminal()) {
    Say("Press Enter to close this window.");
    std::string ignored;
    // The line read is discarded; end of input ends the wait as well.
    platform::ReadStandardInputLine(ignored);
  }
  return code;
}

}  // namespace repair
