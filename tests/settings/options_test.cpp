// The command-line parser and the configuration file reader, run on explicit
// arguments and a configuration file written into a temporary drive C:.
//
// Every case compares the whole record against the expected one, so a switch
// that changes a field it should not is caught as well.
#include "settings/options.h"

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

using settings::TZorbexCommandLineOptions;

// Brackets each item, so {"a b"} and {"a","b"} print differently and an empty list prints as
// nothing at all.
std::string Join(const std::vector<std::string>& list) {
  std::string result;
  for (const std::string& item : list) result += "[" + item + "]";
  return result;
}

// Every field, one a line, so a mismatch shows exactly which fields differ.
std::string Describe(const TZorbexCommandLineOptions& o) {
  // Bools go out as 0 or 1 because no boolalpha is set; any field left out of this dump would go
  // unchecked by every comparison below.
  std::ostringstream s;
  // The numeric fields are printed through int so they show as numbers even if a field is a
  // one-byte type that a stream would print as a character.
  s << "CommandUseExternalINIFileConfiguration=" << o.CommandUseExternalINIFileConfiguration << "\n"
    << "MultipleTaskAllow=" << o.MultipleTaskAllow << "\n"
    << "SourcePath=" << o.SourcePath << "\n"
    << "DestinationPath=" << o.DestinationPath << "\n"
    << "CompressionLevel=" << int(o.CompressionLevel) << "\n"
    << "CommandTextDefinition=" << o.CommandTextDefinition << "\n"
    << "CommandCreateArchive=" << o.CommandCreateArchive << "\n"
    << "CommandExtractArchive=" << o.CommandExtractArchive << "\n"
    << "ArchiveType=" << int(o.ArchiveType) << "\n"
    << "UsePassword=" << o.UsePassword << "\n"
    << "UserPassword=" << o.UserPassword << "\n"
    << "CipherAlgorithmUsed=" << int(o.CipherAlgorithmUsed) << "\n"
    << "CommandForceOverwriteDestinationFileIfExist=" << o.CommandForceOverwriteDestinationFileIfExist << "\n"
    << "CommandForceCreateDirectoryStructuresIfDoesNotExist=" << o.CommandForceCreateDirectoryStructuresIfDoesNotExist
    << "\n"
    << "CommandRepairArchive=" << o.CommandRepairArchive << "\n"
    << "CommandTestArchive=" << o.CommandTestArchive << "\n"
    << "CommandViewArchiveContent=" << o.CommandViewArchiveContent << "\n"
    << "CommandFindFileInsideArchiveContent=" << o.CommandFindFileInsideArchiveContent << "\n"
    << "CommandPredictResultingArchiveSize=" << o.CommandPredictResultingArchiveSize << "\n"
    << "CommandDisplayHelp=" << o.CommandDisplayHelp << "\n"
    << "SFXArchiveApplicationsToRunAsString=" << o.SFXArchiveApplicationsToRunAsString << "\n"
    << "SFXArchiveApplicationsToRunAsList=" << Join(o.SFXArchiveApplicationsToRunAsList) << "\n"
    << "CommandConvertSFXArchiveToDefaultArchive=" << o.CommandConvertSFXArchiveToDefaultArchive << "\n"
    << "CommandConvertDefaultArchiveToSFXArchive=" << o.CommandConvertDefaultArchiveToSFXArchive << "\n"
    << "CommandDisplayInformationOnArchiveFile=" << o.CommandDisplayInformationOnArchiveFile << "\n"
    << "CommandEraseFoldersOrFiles=" << o.CommandEraseFoldersOrFiles << "\n"
    << "FoldersOrFilesToEraseAsList=" << Join(o.FoldersOrFilesToEraseAsList) << "\n"
    << "CommandLaunchWizard=" << o.CommandLaunchWizard << "\n"
    << "StoreAbsolutePaths=" << o.StoreAbsolutePaths << "\n"
    << "ApplicationPriorityLevel=" << int(o.ApplicationPriorityLevel) << "\n"
    << "RunApplicationAsMaximized=" << o.RunApplicationAsMaximized << "\n"
    << "MainFormHeight=" << o.MainFormHeight << "\n"
    << "MainFormWidth=" << o.MainFormWidth << "\n"
    << "MainFormPositionX=" << o.MainFormPositionX << "\n"
    << "MainFormPositionY=" << o.MainFormPositionY << "\n"
    << "ShowSplashScreen=" << o.ShowSplashScreen << "\n"
    << "EnableCompressionPredictionPanel=" << o.EnableCompressionPredictionPanel << "\n"
    << "CompressionPredictionMaxFilesLookupCountAsString=" << o.CompressionPredictionMaxFilesLookupCountAsString << "\n"
    << "CompressionPredictionMaxFilesLookupCount=" << o.CompressionPredictionMaxFilesLookupCount << "\n";
  return s.str();
}

// The null pointer is the marker that tells the test not to write a file and tells Baseline not to
// expect the file's default command text.
constexpr const char* kNoFile = nullptr;
// A configuration file that only has the section: every key takes its
// default, which leaves the command text "<Empty>".
constexpr const char* kBareFile = "[Windows]\r\n";

// One table row: the arguments, the file body, the mode flag and expected return code passed to
// ParseCommandLineOptions, and a function that edits the baseline into the expected record.
struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* iniContent;  // kNoFile: no configuration file at all
  // Passed as the parser's third argument; the graphical-switch cases expect /formwidth, /priority
  // and the like to take effect only when it is true.
  bool graphical;
  // The expected return code; only MissingFileAppliesNoSwitch expects 1, which it pairs with a
  // record holding no switch and no paths.
  uint8_t result;
  // Changes from the baseline: defaults, plus the bare file's command text
  // when a file is read, plus the first two arguments as the paths.
  std::function<void(TZorbexCommandLineOptions&)> expect;
};

// A case shows as its name in the test's output.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// Builds the record every case starts from, so the table lists only the differences.
TZorbexCommandLineOptions Baseline(const ParseCase& c) {
  TZorbexCommandLineOptions o;
  // Any file that does not set ApplicationCommand leaves the command text at the file reader's
  // default "<Empty>"; cases whose file or switches set the text overwrite it.
  if (c.iniContent != kNoFile) o.CommandTextDefinition = "<Empty>";
  // The first two arguments count as paths even when they are switches, e.g. {"/a", "C:\\Data",
  // "D:\\data.vyk"} gives SourcePath "/a" and DestinationPath "C:\\Data".
  if (c.arguments.size() > 0) o.SourcePath = c.arguments[0];
  if (c.arguments.size() > 1) o.DestinationPath = c.arguments[1];
  return o;
}

// The table is a function-local static, built once, so the references ValuesIn and GetParam hand
// out stay valid for the whole run.
const std::vector<ParseCase>& ParseCases() {
  using O = TZorbexCommandLineOptions;
  static const std::vector<ParseCase> cases = {
      // ------------------------------------------------ switch matching
      {"AddSlash",
       {"/a"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // A one-letter slash switch sets both the flag and the lower-case command text.
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"AddDashUpper",
       {"-ADD"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Dash prefix and upper-case letters are accepted just like "/add".
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"AddFileMixedCase",
       {"/AddFile"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // The long name matches without regard to case.
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"AddDashUpperShort",
       {"-A"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // The dash form of the short name also selects add; by contrast "/a=x" and "-add=1" match
         // nothing, and neither do "/ad", "/addfiles" or a bare "a".
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"AddWithValueIsNoSwitch", {"/a=x", "-add=1"}, kBareFile, false, 0, [](O&) {}},
      {"AddPrefixIsNoSwitch", {"/ad", "/addfiles", "a"}, kBareFile, false, 0, [](O&) {}},
      {"AddOffAfterPlain", {"/add-", "/a"}, kBareFile, false, 0, [](O& o) { o.CommandTextDefinition = ""; }},
      {"ExtractTextAfterAdd",
       {"/x", "/a"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Both flags are set, yet the text is "extract" although "/a" came later, so the text
         // does not follow argument order.
         o.CommandCreateArchive = true;
         o.CommandExtractArchive = true;
         o.CommandTextDefinition = "extract";
       }},
      {"ExtractOffClearsAddText",
       {"/a", "-extract-"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // "-extract-" clears the command text even though extract was never on, while the add
         // flag set by "/a" stays true.
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "";
       }},
      {"MultipleTaskOffWins", {"/mt-", "/mt"}, kBareFile, false, 0, [](O&) {}},
      {"MultipleTaskLongName", {"-MultipleTask"}, kBareFile, false, 0, [](O& o) { o.MultipleTaskAllow = true; }},
      {"FindWithNameNotRecognised", {"/f=name"}, kBareFile, false, 0, [](O&) {}},
      {"FindPlain",
       {"/f", "C:\\a.vyk"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Only the bare "/f" is recognised; "/f=name" selects nothing. The second argument still
         // lands in DestinationPath through Baseline.
         o.CommandFindFileInsideArchiveContent = true;
         o.CommandTextDefinition = "find";
       }},
      {"CommandTextOfLastTableRow",
       {"/l", "/t"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // With "/l" then "/t" both flags are on and the text is "list", the text of the later
         // table row.
         o.CommandTestArchive = true;
         o.CommandViewArchiveContent = true;
         o.CommandTextDefinition = "list";
       }},
      {"InformationKeepsText",
       {"/i", "/p", "-e", "/w", "/?"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Five switches set five flags, but the expected text is that of the size-prediction
         // switch alone.
         o.CommandDisplayInformationOnArchiveFile = true;
         o.CommandPredictResultingArchiveSize = true;
         o.CommandEraseFoldersOrFiles = true;
         o.CommandLaunchWizard = true;
         o.CommandDisplayHelp = true;
         o.CommandTextDefinition = "predictsize";
       }},
      {"ConversionsAndRepair",
       {"/d2sfx", "/SFX2D", "/r"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // "/SFX2D" matches case-insensitively; the expected text is the default-to-SFX
         // conversion's although "/SFX2D" and "/r" are given with it.
         o.CommandConvertDefaultArchiveToSFXArchive = true;
         o.CommandConvertSFXArchiveToDefaultArchive = true;
         o.CommandRepairArchive = true;
         o.CommandTextDefinition = "convertdefaultarchivetosfx";
       }},
      {"OverwriteOffWinsOverPlain",
       {"/o-", "/o"},
       kBareFile,
       false,
       0,
       [](O& o) { o.CommandForceOverwriteDestinationFileIfExist = false; }},
      {"MakeDirectoryOff",
       {"-makedirectory-"},
       kBareFile,
       false,
       0,
       [](O& o) { o.CommandForceCreateDirectoryStructuresIfDoesNotExist = false; }},
      {"AbsolutePaths", {"/ap"}, kBareFile, false, 0, [](O& o) { o.StoreAbsolutePaths = true; }},
      {"AbsolutePathsOff", {"/absolutepaths", "-ap-"}, kBareFile, false, 0, [](O&) {}},
      // ------------------------------------------------ archive type
      {"ArchiveTypeHigherDigitWins", {"/at=3", "/at=1"}, kBareFile, false, 0, [](O& o) { o.ArchiveType = 3; }},
      {"ArchiveTypeHigherDigitWinsReversed",
       {"-archivetype=1", "/AT=3"},
       kBareFile,
       false,
       0,
       [](O& o) { o.ArchiveType = 3; }},
      {"ArchiveTypeAnyOffFormGivesZero", {"/at=3", "/at=2-"}, kBareFile, false, 0, [](O&) {}},
      {"ArchiveTypeSixAccepted", {"/archivetype=6"}, kBareFile, false, 0, [](O& o) { o.ArchiveType = 6; }},
      {"ArchiveTypeSevenUnknown", {"/at=7", "/at=03"}, kBareFile, false, 0, [](O&) {}},
      // ------------------------------------------------ password
      {"PasswordSwitchOfLastScanWins",
       {"-password=second", "/pwd=first"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // The long dash name beats the slash form that follows it, so the dash scan runs after
         // the slash scan; the switch also turns UsePassword on.
         o.UsePassword = true;
         o.UserPassword = "second";
       }},
      {"PasswordSlashScanBeforeDash",
       {"-pwd=dash", "/pwd=slash"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // The same short name in both prefixes: the dash value survives although the slash one
         // came later.
         o.UsePassword = true;
         o.UserPassword = "dash";
       }},
      {"PasswordLastMatchOfOneScan",
       {"/pwd=one", "/PWD=Two=Three"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Within one scan the later match wins, and the value is everything after the first "=",
         // keeping the second "=" in "Two=Three".
         o.UsePassword = true;
         o.UserPassword = "Two=Three";
       }},
      {"PasswordWithoutValueIgnored", {"/pwd=", "-password="}, kBareFile, false, 0, [](O&) {}},
      // ------------------------------------------------ SFX run text
      {"SfxRun",
       {"/sfxrun=setup.exe;Read Me.txt"},
       kBareFile,
       false,
       0,
       [](O& o) { o.SFXArchiveApplicationsToRunAsString = "setup.exe;Read Me.txt"; }},
      // ------------------------------------------------ positional paths
      {"IniOffTwoLeadingPaths",
       {"C:\\Data", "D:\\data.vyk", "/a", "/ini-"},
       kNoFile,
       false,
       0,
       [](O& o) {
         // With "/ini-" a missing file is no error (result 0) and the text is "add", not
         // "<Empty>", because no file was read.
         o.CommandUseExternalINIFileConfiguration = false;
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"SourceSwitchOverridesFirstArgument",
       {"C:\\Data", "D:\\data.vyk", "/ini-", "-src=E:\\Other"},
       kNoFile,
       false,
       0,
       [](O& o) {
         // "-src=" overrides the positional source, while the positional destination
         // "D:\\data.vyk" from Baseline stays.
         o.CommandUseExternalINIFileConfiguration = false;
         o.SourcePath = "E:\\Other";
       }},
      {"SwitchesFirstShiftPositionals",
       {"/a", "C:\\Data", "D:\\data.vyk"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Leading switches still occupy the positional slots, so SourcePath and DestinationPath
         // come from Baseline as "/a" and "C:\\Data".
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
       }},
      {"PathSwitchesLastScanWins",
       {"/destinationpath=D:\\b.vyk", "-dst=D:\\a.vyk", "/sourcepath=C:\\s"},
       kBareFile,
       false,
       0,
       [](O& o) {
         // Both positional values from Baseline are replaced: the destination from
         // "/destinationpath" beats "-dst", and the source comes from "/sourcepath".
         o.SourcePath = "C:\\s";
         o.DestinationPath = "D:\\b.vyk";
       }},
      {"EmptyPathSwitchIgnored", {"x", "y", "/src=", "-dst="}, kBareFile, false, 0, [](O&) {}},
      {"NoArguments", {}, kBareFile, false, 0, [](O&) {}},
      // ------------------------------------------------ configuration file presence
      {"MissingFileAppliesNoSwitch",
       {"/a", "/mt", "/pwd=secret"},
       kNoFile,
       false,
       1,
       [](O& o) { o.SourcePath = o.DestinationPath = ""; }},
      {"IniOffFormWinsOverPlain",
       {"/ini", "/ini-"},
       kNoFile,
       false,
       0,
       [](O& o) { o.CommandUseExternalINIFileConfiguration = false; }},
      // ------------------------------------------------ configuration file values
      {"IniMultipleTaskUpperYes",
       {},
       "[Windows]\nAllowMultipleTask=YES\n",
       false,
       0,
       [](O& o) { o.MultipleTaskAllow = true; }},
      {"IniMultipleTaskOneIsNotYes", {}, "[Windows]\nAllowMultipleTask=1\n", false, 0, [](O&) {}},
      {"IniArchiveTypeAlwaysDefault", {}, "[Windows]\nArchiveType=1\n", false, 0, [](O&) {}},
      {"IniFormSizeMinimums",
       {},
       "[Windows]\nMainFormWidth=300\nMainFormHeight=300\n",
       false,
       0,
       [](O& o) { o.MainFormHeight = 440; }},
      {"IniFormHeightHexadecimal",
       {},
       "[Windows]\nMainFormHeight=0x200\nMainFormWidth=$300\n",
       false,
       0,
       [](O& o) {
         // Both hexadecimal spellings are read: 0x200 is 512 and $300 is 768.
         o.MainFormHeight = 512;
         o.MainFormWidth = 768;
       }},
      {"IniFormHeightDollarHexadecimal",
       {},
       "[Windows]\nMainFormHeight=$200\n",
       false,
       0,
       [](O& o) { o.MainFormHeight = 512; }},
      {"IniNumbersNotNumbersGiveDefaults",
       {},
       "[Windows]\nMainFormHeight=tall\nMainFormPositionX=left\nCompressionPredictionMaxFilesLookupCount=x1\n",
       false,
       0,
       [](O&) {}},
      {"IniNumbersLowBitsNoRangeCheck",
       {},
       "[Windows]\nApplicationPriorityLevel=261\nMainFormPositionX=-1\nMainFormPositionY=70000\n"
       "CompressionPredictionMaxFilesLookupCount=100\n",
       false,
       0,
       [](O& o) {
         // Values are cut to their low bits with no range check: 261-256 gives 5, -1 gives 65535,
         // and 70000-65536 gives 4464.
         o.ApplicationPriorityLevel = 5;
         o.MainFormPositionX = 65535;
         o.MainFormPositionY = 70000 - 65536;
         o.CompressionPredictionMaxFilesLookupCount = 100;
       }},
      {"IniCommandView",
       {},
       "[Windows]\nApplicationCommand=view\n",
       false,
       0,
       [](O& o) {
         // A file command of "view" sets the view flag and copies the text as written.
         o.CommandViewArchiveContent = true;
         o.CommandTextDefinition = "view";
       }},
      {"IniCommandListSelectsNothing",
       {},
       "[Windows]\nApplicationCommand=list\n",
       false,
       0,
       [](O& o) { o.CommandTextDefinition = "list"; }},
      {"IniCommandUpperCaseAdd",
       {},
       "[Windows]\nApplicationCommand=ADD\n",
       false,
       0,
       [](O& o) {
         // The command is matched without regard to case, but the text keeps the file's spelling
         // "ADD".
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "ADD";
       }},
      {"IniCommandTurnedOffBySwitch",
       {"/a-"},
       "[Windows]\nApplicationCommand=add\n",
       false,
       0,
       [](O& o) { o.CommandTextDefinition = ""; }},
      {"IniNotAcceptedDropsPasswordAndPaths",
       {},
       "[Windows]\nApplicationAcceptIniFileConfiguration=No\nAllowMultipleTask=Yes\n"
       "ApplicationPassword=secret123\nApplicationSourcePath=C:\\Data\nApplicationDestinationPath=D:\\a.vyk\n"
       "ArchiveSFXFileToRun=setup.exe\n",
       false,
       0,
       [](O& o) {
         // With the file not accepted, password, paths and SFX text are dropped, yet
         // AllowMultipleTask is still applied and the command text stays "<Empty>".
         o.CommandUseExternalINIFileConfiguration = false;
         o.MultipleTaskAllow = true;
       }},
      {"IniAcceptedKeepsPasswordAndPaths",
       {"/a", "second"},
       "[Windows]\nApplicationPassword=secret123\nArchiveUsePasswordProtection=Yes\n"
       "ApplicationSourcePath=C:\\Data\nArchiveSFXFileToRun=setup.exe\n",
       false,
       0,
       [](O& o) {
         // The file's source path replaces the positional "/a", while the file gives no
         // destination, so "second" stays from Baseline.
         o.CommandCreateArchive = true;
         o.CommandTextDefinition = "add";
         o.UsePassword = true;
         o.UserPassword = "secret123";
         o.SourcePath = "C:\\Data";
         o.SFXArchiveApplicationsToRunAsString = "setup.exe";
       }},
      {"IniEmptyMarkersBecomeEmpty",
       {"first"},
       "[Windows]\nApplicationPassword=<EMPTY>\nApplicationSourcePath=<empty>\nArchiveSFXFileToRun=<Empty>\n",
       false,
       0,
       [](O&) {}},
      {"IniYesNoOtherTextLeavesField",
       {},
       "[Windows]\nApplicationRunMaximized=maybe\nArchiveExtractForceOverwriteDestinationFileIfExist=0\n"
       "CompressionPredictionPanelEnabled=NO\nArchiveStoreAbsolutePaths=yes\n",
       false,
       0,
       [](O& o) {
         // "maybe" and "0" leave their fields at the defaults; "NO" and "yes" are read without
         // regard to case.
         o.EnableCompressionPredictionPanel = false;
         o.StoreAbsolutePaths = true;
       }},
      {"IniOverwriteOffTurnedOnBySwitch",
       {"/o"},
       "[Windows]\nArchiveExtractForceOverwriteDestinationFileIfExist=No\n"
       "ArchiveExtractForceCreateDestinationPaths=No\n",
       false,
       0,
       [](O& o) { o.CommandForceCreateDirectoryStructuresIfDoesNotExist = false; }},
      {"IniFileLeftOutBySwitch",
       {"/ini-"},
       "[Windows]\nAllowMultipleTask=Yes\n",
       false,
       0,
       [](O& o) {
         // With "/ini-" the file is skipped even though it exists: AllowMultipleTask=Yes is not
         // applied and the text is "", not "<Empty>".
         o.CommandUseExternalINIFileConfiguration = false;
         o.CommandTextDefinition = "";
       }},
      // ------------------------------------------------ graphical switches
      {"GraphicalSwitches",
       {"/formwidth=300", "/predictionmaxfiles=100", "/priority=3"},
       kBareFile,
       true,
       0,
       [](O& o) {
         // A width of 300 leaves the default width, as MainFormWidth=300 does in the file case.
         // The count keeps its default although its text is stored as "100".
         o.ApplicationPriorityLevel = 3;
         o.CompressionPredictionMaxFilesLookupCountAsString = "100";
       }},
      {"GraphicalSwitchesIgnoredInConsole",
       {"/formwidth=900", "/predictionmaxfiles=300", "/priority=3", "/maxwindow", "/screen-"},
       kBareFile,
       false,
       0,
       [](O&) {}},
      {"GraphicalNotANumberGivesDefault",
       {"/formheight=tall", "-formposx=left"},
       "[Windows]\nMainFormHeight=600\nMainFormPositionX=20\n",
       true,
       0,
       [](O&) {}},
      {"GraphicalNumbersLowBits",
       {"/formposx=-10", "-formposy=$10", "/formwidth=70000", "/formheight=0x200"},
       kBareFile,
       true,
       0,
       [](O& o) {
         // The switches cut values to 16 bits as the file does: -10 gives 65526, $10 gives 16,
         // 70000 gives 4464, and 0x200 gives 512.
         o.MainFormPositionX = 65526;
         o.MainFormPositionY = 16;
         o.MainFormWidth = 70000 - 65536;
         o.MainFormHeight = 512;
       }},
      {"GraphicalFormSwitchOneScanLastWins",
       {"-formwidth=600", "/formwidth=700"},
       kBareFile,
       true,
       0,
       [](O& o) { o.MainFormWidth = 700; }},
      {"GraphicalPredictionCountDashScanLast",
       {"-predictionmaxfiles=300", "/predictionmaxfiles=400"},
       kBareFile,
       true,
       0,
       [](O& o) {
         // The dash value 300 wins over the later slash 400 for both the text and the count, since
         // the dash scan runs last.
         o.CompressionPredictionMaxFilesLookupCountAsString = "300";
         o.CompressionPredictionMaxFilesLookupCount = 300;
       }},
      {"GraphicalPredictionCountRange",
       {"/predictionmaxfiles=32769"},
       "[Windows]\nCompressionPredictionMaxFilesLookupCount=2000\n",
       true,
       0,
       [](O& o) { o.CompressionPredictionMaxFilesLookupCountAsString = "32769"; }},
      {"GraphicalPredictionCountUpperLimit",
       {"/predictionmaxfiles=32768"},
       kBareFile,
       true,
       0,
       [](O& o) {
         // 32768 is accepted as the count, while 32769 yields the default count although the file
         // gives 2000.
         o.CompressionPredictionMaxFilesLookupCountAsString = "32768";
         o.CompressionPredictionMaxFilesLookupCount = 32768;
       }},
      {"GraphicalPriorityOffForm", {"/priority=5", "/priority=1-", "/priority=6"}, kBareFile, true, 0, [](O&) {}},
      {"GraphicalFlags",
       {"/maxwindow", "/screen-", "-prediction-", "/prediction"},
       kBareFile,
       true,
       0,
       [](O& o) {
         // Both prediction forms appear and the off form wins whatever the order; "/screen-" turns
         // the splash screen off.
         o.RunApplicationAsMaximized = true;
         o.ShowSplashScreen = false;
         o.EnableCompressionPredictionPanel = false;
       }},
  };
  return cases;
}

// gtest builds a new fixture for every case, so each case gets its own drive_ and no file written
// by one case is seen by another.
class SettingsParseTest : public ::testing::TestWithParam<ParseCase> {
 protected:
  testsupport::TempDrive drive_;
};

TEST_P(SettingsParseTest, FillsRecord) {
  const ParseCase& c = GetParam();
  if (c.iniContent != kNoFile) drive_.WriteFile("ZORBEX.INI", c.iniContent);

  // The expected record is the baseline plus the case's own changes.
  TZorbexCommandLineOptions expected = Baseline(c);
  c.expect(expected);

  // Start from a record that differs from the defaults everywhere it can, so
  // the parser has to set its defaults itself.
  TZorbexCommandLineOptions actual;
  // Preset stale values, so any field the parser fails to reset shows up as a mismatch in the
  // Describe comparison.
  actual.MultipleTaskAllow = true;
  actual.SourcePath = "stale";
  actual.CompressionLevel = 9;
  actual.ArchiveType = 4;
  actual.UserPassword = "stale";
  actual.CipherAlgorithmUsed = 7;
  actual.CommandForceOverwriteDestinationFileIfExist = false;
  actual.SFXArchiveApplicationsToRunAsList = {"stale"};
  actual.MainFormWidth = 1;
  actual.CompressionPredictionMaxFilesLookupCount = 2;

  uint8_t result = settings::ParseCommandLineOptions(c.arguments, "C:\\ZORBEX.INI", c.graphical, actual);
  // Checked before the record, so a wrong return code is reported even when the fields happen to
  // match.
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Describe(actual), Describe(expected));
}

// Each case is named by its name field, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsParseTest, ::testing::ValuesIn(ParseCases()),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- reader alone

class SettingsConfigurationFileTest : public ::testing::Test {
 protected:
  testsupport::TempDrive drive_;
};

// A missing file returns 1 and leaves the record as it was, with SourcePath still "kept".
TEST_F(SettingsConfigurationFileTest, MissingFileChangesNothing) {
  TZorbexCommandLineOptions options;
  options.SourcePath = "kept";
  EXPECT_EQ(settings::ReadConfigurationFile("C:\\ZORBEX.INI", options), 1);
  // A folder of the same name must also give 1 and change nothing.
  drive_.MakeDir("ZORBEX.INI");  // a folder of that name is no file either
  EXPECT_EQ(settings::ReadConfigurationFile("C:\\ZORBEX.INI", options), 1);
  TZorbexCommandLineOptions expected;
  expected.SourcePath = "kept";
  EXPECT_EQ(Describe(options), Describe(expected));
}

// The section name matches without regard to case; keys under "[Other]" and the ";" comment line
// are ignored, so MultipleTaskAllow stays false.
TEST_F(SettingsConfigurationFileTest, EveryKeyRead) {
  drive_.WriteFile("sub/ZORBEX.INI",
                   "; written by hand\r\n"
                   "[Other]\r\nAllowMultipleTask=Yes\r\n"
                   "[windows]\r\n"
                   "ApplicationAcceptIniFileConfiguration=No\r\n"
                   "ApplicationSourcePath=C:\\Data\\Photos\r\n"
                   "ApplicationDestinationPath=D:\\photos.vyk\r\n"
                   "ApplicationCommand=Extract\r\n"
                   "ApplicationPassword=Pass Word\r\n"
                   "ArchiveStoreAbsolutePaths=Yes\r\n"
                   "ArchiveUsePasswordProtection=Yes\r\n"
                   "ArchiveType=3\r\n"
                   "ArchiveSFXFileToRun=a.exe;b.txt\r\n"
                   "ArchiveExtractForceOverwriteDestinationFileIfExist=No\r\n"
                   "ArchiveExtractForceCreateDestinationPaths=No\r\n"
                   "ApplicationPriorityLevel=4\r\n"
                   "ApplicationRunMaximized=Yes\r\n"
                   "MainFormHeight=600\r\n"
                   "MainFormWidth=800\r\n"
                   "MainFormPositionX=10\r\n"
                   "MainFormPositionY=0x14\r\n"
                   "CompressionPredictionPanelEnabled=No\r\n"
                   "CompressionPredictionMaxFilesLookupCount=4096\r\n");
  TZorbexCommandLineOptions options;
  // Preset to 2 but expected at its default: the reader resets ArchiveType and does not take the
  // file's 3.
  options.ArchiveType = 2;
  ASSERT_EQ(settings::ReadConfigurationFile("C:\\sub\\ZORBEX.INI", options), 0);

  // Called alone, the reader keeps the paths and password even with
  // ApplicationAcceptIniFileConfiguration=No; only ParseCommandLineOptions drops them.
  TZorbexCommandLineOptions expected;
  expected.CommandUseExternalINIFileConfiguration = false;
  expected.SourcePath = "C:\\Data\\Photos";
  expected.DestinationPath = "D:\\photos.vyk";
  expected.CommandTextDefinition = "Extract";
  expected.CommandExtractArchive = true;
  expected.UserPassword = "Pass Word";
  expected.StoreAbsolutePaths = true;
  expected.UsePassword = true;
  expected.SFXArchiveApplicationsToRunAsString = "a.exe;b.txt";
  expected.CommandForceOverwriteDestinationFileIfExist = false;
  expected.CommandForceCreateDirectoryStructuresIfDoesNotExist = false;
  expected.ApplicationPriorityLevel = 4;
  expected.RunApplicationAsMaximized = true;
  expected.MainFormHeight = 600;
  expected.MainFormWidth = 800;
  expected.MainFormPositionX = 10;
  // The hexadecimal 0x14 is read as 20.
  expected.MainFormPositionY = 20;
  expected.EnableCompressionPredictionPanel = false;
  expected.CompressionPredictionMaxFilesLookupCount = 4096;
  EXPECT_EQ(Describe(options), Describe(expected));
}

// The file the graphical settings dialog writes uses other names for most
// keys; reading it back changes only the keys both share.
TEST_F(SettingsConfigurationFileTest, SettingsDialogFileChangesOnlySharedKeys) {
  drive_.WriteFile("ZORBEX.INI",
                   "[Windows]\r\nSourcePath=<Empty>\r\nDestinationPath=<Empty>\r\nCommand=<Empty>\r\n"
                   "CompressionForceOverwriteDestinationArchiveFileIfExist=No\r\n"
                   "CompressionUsePasswordProtection=Yes\r\n"
                   "CompressionPredictionPanelEnabled=No\r\nCompressionPredictionPanelEnabled=No\r\n"
                   "CompressionPredictionMaxFilesLookupCount=2048\r\nCompressionArchiveType=1\r\n"
                   "CompressionSFXFileToRun=setup.exe\r\nDecompressionForceCreateDestinationPaths=No\r\n"
                   "DecompressionForceOverwriteFileIfExist=No\r\nApplicationPriorityLevel=2\r\n"
                   "RunApplicationAsMaximized=Yes\r\nAcceptMainFormShapeSettings=Yes\r\n"
                   "MainFormHeight=500\r\nMainFormWidth=600\r\nMainFormPositionX=30\r\nMainFormPositionY=40\r\n");
  TZorbexCommandLineOptions options;
  // Read through the full parser with no arguments, so the paths stay empty and only the file's
  // values apply.
  ASSERT_EQ(settings::ParseCommandLineOptions({}, "C:\\ZORBEX.INI", false, options), 0);

  TZorbexCommandLineOptions expected;
  // "Command=<Empty>" is not a key the reader knows, so this "<Empty>" is the reader's default
  // text, not the file's.
  expected.CommandTextDefinition = "<Empty>";
  expected.EnableCompressionPredictionPanel = false;
  expected.CompressionPredictionMaxFilesLookupCount = 2048;
  expected.ApplicationPriorityLevel = 2;
  expected.MainFormHeight = 500;
  expected.MainFormWidth = 600;
  expected.MainFormPositionX = 30;
  expected.MainFormPositionY = 40;
  EXPECT_EQ(Describe(options), Describe(expected));
}

// The process-wide form reads the arguments the program was started with.
TEST(SettingsGlobalTest, ParsesProgramArguments) {
  std::string program = "ZRBX64c", source = "C:\\Data", add = "/a", iniOff = "-ini-";
  char* argv[] = {program.data(), source.data(), add.data(), iniOff.data()};
  // Installs a four-entry argv; argv[0] is the program name and is skipped, so "C:\\Data" becomes
  // the source.
  platform::SetCommandLine(4, argv);
  // Resets the process-wide record, so nothing left by an earlier test can affect the result.
  settings::Options = TZorbexCommandLineOptions{};
  EXPECT_EQ(settings::ParseCommandLineOptions(false), 0);
  EXPECT_TRUE(settings::Options.CommandCreateArchive);
  EXPECT_FALSE(settings::Options.CommandUseExternalINIFileConfiguration);
  EXPECT_EQ(settings::Options.SourcePath, "C:\\Data");
  // The switch "/a" takes the second positional slot here too, exactly as in the table cases.
  EXPECT_EQ(settings::Options.DestinationPath, "/a");
  // Cuts the recorded command line back to the program name alone, so later tests see no
  // arguments.
  platform::SetCommandLine(1, argv);
}

}  // namespace
