// The interactive wizard: a framed 80 x 25 text screen that walks the user
// through creating or unpacking an archive and hands the chosen values to the
// add or extract command.
#include <string>

#include "console/commands.h"
#include "console/text.h"
#include "platform/console_device.h"
#include "platform/platform.h"

namespace console {
namespace {

using settings::TZorbexCommandLineOptions;

// What a step ended with.
enum class Step { Next, Menu, Quit };

// Thrown inside the wizard when the input has run out, so a piped or scripted
// run ends as if the user had quit instead of waiting forever.
struct InputEnded {};

void Info(std::string_view text) { WriteMarkedText(kInformationStyle, text); }
void Info(std::initializer_list<TextPart> parts) { WriteMarkedText(kInformationStyle, parts); }
void Alert(std::string_view text) { WriteMarkedText(kAlertStyle, text); }

// One key press.  A special key (F1, Page Down, ...) reads as 0, its second
// code consumed, so it can never pass for a letter or digit of a choice
// (Page Down's second code is "Q"); the wizard treats it as any other key.
uint8_t Key() {
  const uint8_t key = ReadWholeKey();
  if (ConsoleInputEnded()) throw InputEnded{};
  return key;
}

std::string Line() {
  std::string line;
  if (!ReadTextLine(line)) throw InputEnded{};
  return line;
}

bool IsMenu(uint8_t key) { return key == 'W' || key == 'w'; }
bool IsQuit(uint8_t key) { return key == 'Q' || key == 'q'; }
bool IsMenuLine(const std::string& line) { return line == "W" || line == "w"; }
bool IsQuitLine(const std::string& line) { return line == "Q" || line == "q"; }

// The frame: a title row, a box of 78 x 21 inner cells, the version row.
std::string FrameText() {
  std::u16string frame;
  frame += std::u16string(29, u' ') + u"ZORBEX ARCHIVER WIZARD" + std::u16string(29, u' ');
  frame += u"┌" + std::u16string(78, u'─') + u"┐";
  for (int row = 3; row <= 23; ++row) frame += u"│" + std::u16string(78, u' ') + u"│";
  frame += u"└" + std::u16string(78, u'─') + u"┘";
  frame += std::u16string(12, u' ') + u"v1.0.0";
  return platform::Utf16ToUtf8(frame);
}

void ClearStepWindow() {
  SetTextWindow(3, 4, 78, 22);
  ClearTextWindow();
}

// A warning below the step text, then one key press (or `keys` presses).
void Warn(int row, std::string_view text, int keys) {
  SetTextWindow(3, 4, 78, 23);
  MoveCursorInWindow(1, row);
  Alert(text);
  for (int i = 0; i < keys; ++i) Key();
}

std::string Masked(const std::string& password) { return std::string(platform::Utf16Length(password), '*'); }

void DrawMainMenu() {
  SetTextWindow(1, 1, 80, 25);
  SetTextForeground(clDarkGrey);
  SetTextBackground(clBlack);
  ClearTextWindow();
  SetTextWindow(1, 1, 80, 25);
  WriteText(FrameText());
  FlushText();
  SetTextWindow(3, 4, 78, 22);
  Info(
      "This wizard will guide you through the process of creation/extraction the\r\n"
      "archive. Please select the option you want to perform:\r\n\r\n");
  Info(
      "\r\n   [~C~]reate new archive\r\n\r\n   [~U~]npack an archive\r\n\r\n   [~Q~]uit\r\n\r\n\r\n"
      "Your choice [~C~reate/~U~npack/~Q~uit] >>> ");
}

// Reads single keys until one of `accepted` (or W/Q) arrives; echoes it with
// two line ends when `echo` is set.
uint8_t ChoiceKey(std::string_view accepted, bool echo) {
  for (;;) {
    uint8_t key = Key();
    if (accepted.find(char(key)) != std::string_view::npos || IsMenu(key) || IsQuit(key)) {
      if (echo) Info(std::string(1, char(key)) + "\r\n\r\n");
      return key;
    }
  }
}

const char* ArchiveTypeLine(uint8_t type) {
  switch (type) {
    case 0: return "Archive type: ~Default~ ;\r\n";
    case 1: return "Archive type: ~SFX archive (Microsoft Windows, 32 bit, text mode)~ ;\r\n";
    case 2: return "Archive type: ~SFX archive (Microsoft Windows, 32 bit, GUI mode)~ ;\r\n";
    case 3: return "Archive type: ~SFX archive (Microsoft Windows, 64 bit, text mode)~ ;\r\n";
    case 4: return "Archive type: ~SFX archive (Microsoft Windows, 64 bit, GUI mode)~ ;\r\n";
    default: return "";
  }
}

std::string PathsFormatLine(const TZorbexCommandLineOptions& o) {
  return o.StoreAbsolutePaths ? "Paths format: ~Absolute paths stored~ ;\r\n"
                              : "Paths format: ~Relative paths stored~ ;\r\n";
}

// The password question of both paths.  Returns Menu/Quit, or Next with the
// options set.  warnRow and warnKeys place and acknowledge the short-password
// warning.
Step PasswordStep(TZorbexCommandLineOptions& o, const std::string& heading, const std::string& question,
                  const std::string& prompt, int warnRow, int warnKeys) {
  for (;;) {
    ClearStepWindow();
    Info(heading);
    Info(question);
    Info(prompt);
    std::string line = Line();
    if (IsMenuLine(line)) return Step::Menu;
    if (IsQuitLine(line)) return Step::Quit;
    if (line == "N" || line == "n") {
      o.UsePassword = false;
      o.UserPassword.clear();
      return Step::Next;
    }
    if (platform::Utf16Length(line) >= 8) {
      o.UsePassword = true;
      o.UserPassword = line;
      return Step::Next;
    }
    Warn(warnRow,
         "~WARNING: Password length is less then 8 chars.\r\n"
         "         Continue by pressing any key and then type password again.~",
         warnKeys);
  }
}

// A step's heading: the highlighted title and step numbers, underlined by a
// rule as long as the heading shows on screen.
std::string StepHeading(const std::string& title, int step, int steps) {
  const std::string numbers = " (Step " + std::to_string(step) + "/" + std::to_string(steps) + ")";
  return "~" + title + "~ (Step ~" + std::to_string(step) + "~/~" + std::to_string(steps) + "~)\r\n" +
         std::string(title.size() + numbers.size(), '=') + "\r\n\r\n";
}

std::string CreateHeading(int step) { return StepHeading("CREATE NEW ARCHIVE", step, 5); }

Step CreatePath(TZorbexCommandLineOptions& o) {
  // 1. Archive type.
  ClearStepWindow();
  Info(CreateHeading(1));
  Info("Please specify the type of an archive you want to create. \r\n");
  Info(
      "\r\n   [~1~] Default archive\r\n\r\n   [~2~] SFX archive (Microsoft Windows, 32 bit, text mode)\r\n\r\n"
      "   [~3~] SFX archive (Microsoft Windows, 32 bit, GUI mode)\r\n\r\n"
      "   [~4~] SFX archive (Microsoft Windows, 64 bit, text mode)\r\n\r\n"
      "   [~5~] SFX archive (Microsoft Windows, 64 bit, GUI mode)\r\n\r\n"
      "Your choice [~1~/~2~/~3~/~4~/~5~/~W~izard main menu/~Q~uit] >>> ");
  uint8_t key = ChoiceKey("12345", true);
  if (IsMenu(key)) return Step::Menu;
  if (IsQuit(key)) return Step::Quit;
  o.ArchiveType = uint8_t(key - '1');

  // 2. Paths format.
  ClearStepWindow();
  Info(CreateHeading(2));
  Info("\r\nPlease specify the format of paths stored within the archive. \r\n");
  Info(
      "\r\n   [~1~] Store relative paths (Default)\r\n\r\n   [~2~] Store absolute paths\r\n\r\n"
      "Your choice [~1~/~2~/~W~izard main menu/~Q~uit] >>> ");
  key = ChoiceKey("12", true);
  if (IsMenu(key)) return Step::Menu;
  if (IsQuit(key)) return Step::Quit;
  o.StoreAbsolutePaths = key == '2';

  // 3. Password.
  Step step =
      PasswordStep(o, CreateHeading(3),
                   "\r\nPlease write the PASSWORD if you want to create password protected archive. \r\n"
                   "In case you do not want to create password protected archive write char\r\n"
                   "\"[~N~]\" followed by [~ENTER~]. \r\n\r\n"
                   "(Note): Password must be at least 8 characters long to successfuly complete the operation!\r\n",
                   "\r\nPassword ([~N~]o password/~W~izard main menu/~Q~uit]) >>> ", 15, 1);
  if (step != Step::Next) return step;

  // 4. Sources.
  ClearStepWindow();
  Info(CreateHeading(4));
  Info(
      "\r\nPlease specify source folders/files to compress (Use quotes \"\" and semicolon \";\" to "
      "separate multiple objects if needed), then press [ENTER] key.\r\n"
      "(Note): The path entered will be verified when all parameters are completed.\r\n"
      "Source path(s) to compress [~W~izard main menu/~Q~uit] >>> ");
  std::string line = Line();
  if (IsMenuLine(line)) return Step::Menu;
  if (IsQuitLine(line)) return Step::Quit;
  o.SourcePath = line;

  // 5. Destination.
  ClearStepWindow();
  Info(CreateHeading(5));
  Info(
      "\r\nPlease specify the full path and name of destination *.VYK/*.EXE archive file, then press "
      "[ENTER] key.\r\nDestination path to archive file [~W~izard main menu/~Q~uit] >>> ");
  line = Line();
  if (IsMenuLine(line)) return Step::Menu;
  if (IsQuitLine(line)) return Step::Quit;
  o.DestinationPath = line;

  // 6. Review.  The password is never shown in clear: asterisks of its length.
  ClearStepWindow();
  Info("~CREATE NEW ARCHIVE~ (Review)\r\n===========================\r\n\r\n");
  Info("Wizard is ready to create new archive file. List of actual parameters:\r\n\r\n");
  Info({"Source path: \"~", AsIs(o.SourcePath), "~\" (not verified yet)\r\nDestination archive path: \"~",
        AsIs(o.DestinationPath), "~\"\r\n"});
  if (o.UsePassword)
    Info("Password protection: ~Yes~ ; Password = \"~" + Masked(o.UserPassword) + "~\" ;\r\n");
  else
    Info("Password protection: ~No~\r\n");
  Info(PathsFormatLine(o));
  Info(ArchiveTypeLine(o.ArchiveType));
  Info(
      "\r\nIf you wish to continue to create archive file with parameters above\r\npress [~C~] key.\r\n\r\n"
      "Your choice [~C~ontinue/~W~izard main menu/~Q~uit] >>> ");
  key = ChoiceKey("Cc", false);
  if (IsMenu(key)) return Step::Menu;
  if (IsQuit(key)) return Step::Quit;

  // 7. Confirmation: the add command's output stays inside the first 25 rows.
  SetConsoleSize(80, 300);
  SetTextWindow(1, 1, 80, 25);
  ClearTextWindow();
  return Step::Next;
}

std::string UnpackHeading(int step) { return StepHeading("UNPACK ARCHIVE", step, 6); }

// A Yes/No question of the unpack path; any other key redraws the step.
Step YesNoStep(const std::string& heading, const std::string& question, bool& value) {
  for (;;) {
    ClearStepWindow();
    Info(heading);
    Info(question);
    Info("\r\nYour choice ([~Y~]es/[~N~]o/~W~izard main menu/~Q~uit]):\r\n>>> ");
    uint8_t key = Key();
    if (IsMenu(key)) return Step::Menu;
    if (IsQuit(key)) return Step::Quit;
    if (key == 'Y' || key == 'y') {
      value = true;
      return Step::Next;
    }
    if (key == 'N' || key == 'n') {
      value = false;
      return Step::Next;
    }
  }
}

Step UnpackPath(TZorbexCommandLineOptions& o) {
  // 1. Archive.
  for (;;) {
    ClearStepWindow();
    Info(UnpackHeading(1));
    Info(
        "\r\nPlease specify the path to *.VYK/*.EXE archive you want to uncompresss,\r\n"
        "then press [ENTER] key.\r\n\r\nFile to unpack [~W~izard main menu/~Q~uit]:\r\n>>> ");
    std::string line = Line();
    if (IsMenuLine(line)) return Step::Menu;
    if (IsQuitLine(line)) return Step::Quit;
    o.SourcePath = line;
    if (platform::FileExists(platform::ToDrivePath(line))) break;
    Warn(15, "~WARNING: File not found.\r\n         Continue by pressing any key and then type path to file again.~",
         1);
  }
  // 2. Destination folder (it must exist although extraction could create it).
  for (;;) {
    ClearStepWindow();
    Info(UnpackHeading(2));
    Info(
        "\r\nPlease specify the destination folder where the content of the archive\r\n"
        "will be extracted, then press [ENTER] key.\r\n\r\nDestination folder [~W~izard main menu/~Q~uit]:\r\n>>> ");
    std::string line = Line();
    if (IsMenuLine(line)) return Step::Menu;
    if (IsQuitLine(line)) return Step::Quit;
    o.DestinationPath = line;
    if (platform::DirectoryExists(platform::ToDrivePath(line))) break;
    Warn(15, "~WARNING: Folder not found.\r\n         Continue by pressing any key and then type path to file again.~",
         1);
  }
  // 3. Password.
  Step step = PasswordStep(
      o, UnpackHeading(3),
      "\r\nPlease write the PASSWORD you want to use to extract archive in case\r\nit's password protected. \r\n\r\n"
      "In case you do not want to specify the password type \"[~N~]\" char\r\nfollowed by [~ENTER~]. \r\n\r\n"
      "(Note): Password must be at least 8 characters long to successfuly complete the operation!\r\n",
      "\r\nPassword ([~N~]o password/~W~izard main menu/~Q~uit]):\r\n>>> ", 17, 2);
  if (step != Step::Next) return step;
  // 4. Overwrite.
  step = YesNoStep(UnpackHeading(4),
                   "\r\nDo you want to overwrite the content of existing files with those from\r\n"
                   "archive if this will occur [~Y~]es/[~N~]o ? \r\n\r\n",
                   o.CommandForceOverwriteDestinationFileIfExist);
  if (step != Step::Next) return step;
  // 5. Missing folders.
  step = YesNoStep(
      UnpackHeading(5),
      "\r\nDo you want to create missing directory structures if do\r\nnot exist yet [~Y~]es/[~N~]o ? \r\n\r\n",
      o.CommandForceCreateDirectoryStructuresIfDoesNotExist);
  if (step != Step::Next) return step;
  // 6. Review (the overwrite choice is not shown; the password is masked).
  for (;;) {
    ClearStepWindow();
    Info(UnpackHeading(6));
    Info("Wizard is ready to unpack archive file. List of actual parameters:\r\n\r\n");
    Info({"Source *.VYK/*.EXE path: \"~", AsIs(o.SourcePath), "~\"\r\nDestination folder: \"~", AsIs(o.DestinationPath),
          "~\"\r\n"});
    if (o.UsePassword)
      Info("Password: ~Yes~ ; Password = \"~" + Masked(o.UserPassword) + "~\" ;\r\n");
    else
      Info("Password: ~No~\r\n");
    Info(PathsFormatLine(o));
    Info(ArchiveTypeLine(o.ArchiveType));
    Info(o.CommandForceCreateDirectoryStructuresIfDoesNotExist
             ? "Force create directory structures if do not exist: ~Yes~ ;\r\n"
             : "Force create directory structures if do not exist: ~No~ ;\r\n");
    Info(
        "\r\nIf you wish to continue to extract archive file with parameters above\r\npress [~C~] key.\r\n\r\n"
        "Your choice [~C~ontinue/~W~izard main menu/~Q~uit] >>> ");
    uint8_t key = Key();
    if (IsMenu(key)) return Step::Menu;
    if (IsQuit(key)) return Step::Quit;
    if (key == 'C' || key == 'c') break;
  }
  // 7. Confirmation.
  SetConsoleSize(80, 300);
  SetTextWindow(1, 1, 80, 300);
  ClearTextWindow();
  MoveCursorInWindow(1, 1);
  return Step::Next;
}

}  // namespace

WizardOutcome RunConsoleWizard(TZorbexCommandLineOptions& options) {
  if (!HasConsoleScreen() || !platform::Console().IsInteractive()) {
    Alert(
        "\r\n~ERROR: The wizard needs an interactive console: standard input and output must not be\r\n"
        "       redirected to a file or a pipe.~\r\n");
    return WizardOutcome::Refused;
  }
  try {
    SetConsoleSize(80, 25);
    for (;;) {
      DrawMainMenu();
      uint8_t key = Key();
      Step step;
      if (key == 'C' || key == 'c') {
        Info("(Create)\r\n");
        step = CreatePath(options);
        if (step == Step::Next) return WizardOutcome::CreateConfirmed;
      } else if (key == 'U' || key == 'u') {
        Info("(Unpack)\r\n");
        step = UnpackPath(options);
        if (step == Step::Next) return WizardOutcome::UnpackConfirmed;
      } else if (IsQuit(key)) {
        Info("(Quit)\r\n");
        return WizardOutcome::Quit;
      } else {
        continue;  // any other key redraws the menu
      }
      if (step == Step::Quit) return WizardOutcome::Quit;
    }
  } catch (const InputEnded&) {
    return WizardOutcome::Quit;
  }
}

}  // namespace console
