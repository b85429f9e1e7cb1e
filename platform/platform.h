// Host services the engine, settings and console layers use.  Nothing above
// platform/ includes a host header; everything it needs from the operating
// system goes through the declarations below.
//
// Paths passed to these functions are in drive form ("C:\Data\a.txt"):
// backslash separators, absolute paths beginning with a drive letter.  The
// drive map (ZORBEX_DRIVES, default "C=/") turns them into host paths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace platform {

// ---------------------------------------------------------------- code page
// The ANSI code page of this platform is UTF-8.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become '?'.
std::string Utf16ToUtf8(std::u16string_view text);
// Number of UTF-16 code units the UTF-8 text takes.
size_t Utf16Length(std::string_view text);
// The text with every letter of every script in lower case ("FÏLE_Ж" gives
// "fïle_ж"), for names compared without regard to case.
std::string LowerCase(std::string_view text);

// ---------------------------------------------------------------- drives
// Reads ZORBEX_DRIVES again (tests change it between cases).
void ReloadDriveMap();
// Drive form to host form; nullopt when the path has no mapped drive.
std::optional<std::string> ToHostPath(std::string_view drivePath);
// Host form (absolute or relative to the current folder) to drive form,
// through the mapped drive whose folder is the longest prefix.  A text that is
// already in drive form ("X:..." or "\\...") is returned unchanged (on
// Windows with any slash made a backslash).  Returns
// the text unchanged when no drive maps it.
std::string ToDrivePath(std::string_view hostPath);
// The form of a drive-form path that a person reads: on this host the host
// path the drive map gives ("C:\home\me\a.txt" is "/home/me/a.txt"; a folder
// keeps its trailing separator as '/').  A path whose letter no drive maps,
// or that is not in drive form, comes back as it is.  On Windows the drive
// form is the host form and comes back unchanged.
std::string DisplayPath(std::string_view drivePath);
// The drive-form folder (with a trailing backslash) a browser of this host
// starts in: the user's home folder where the host has one and a drive maps
// it; empty where the first fixed drive is the place to start (Windows).
std::string HomeFolder();
// Converts each item of a ';' separated list (an enclosing pair of double
// quotes is kept around the whole result).
std::string ToDrivePathList(std::string_view hostList);
// 3 for a mapped (fixed) drive, 1 for a letter with no root.
unsigned GetDriveType(char letter);
// The mapped letters in order ("C", "D", ...).
std::vector<char> MappedDrives();

// ---------------------------------------------------------------- files
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrVolume = 0x08;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrReparsePoint = 0x400;

// Attribute word of a file or folder (links followed, link bit added);
// kInvalidAttributes when it does not exist or is not a file or folder.
uint32_t GetFileAttributes(std::string_view path);
// Only the read-only bit has an effect (owner write permission).
bool SetFileAttributes(std::string_view path, uint32_t attributes);
// An existing regular file (links followed).
bool FileExists(std::string_view path);
// An existing folder (links followed); a trailing backslash is allowed.
bool DirectoryExists(std::string_view path);
// Something that is neither a regular file nor a folder is at the path: a
// device, a fifo or a socket (links followed).
bool IsSpecialFile(std::string_view path);

struct DirEntry {
  std::string name;
  uint32_t attributes = 0;
  double lastWriteTime = 0;  // day-count date-time, local
  // As GetCreationTime gives it: the birth time where the file system has
  // one, else the last-write time (of the target, for a link).
  double creationTime = 0;
  uint64_t size = 0;
};
// What a listing had to leave out, with the reason in a few words
// ("permission denied"): an entry that could not be examined (name set), or
// the folder itself when it could not be listed (name empty).
struct ListOmission {
  std::string name;
  std::string reason;
};
// Lists the folder's files and subfolders sorted by the bytes of their names;
// fifos, sockets, devices and links that lead nowhere are left out (they
// are not omissions).  False when the folder cannot be listed.  With
// omissions, what could not be read is added there.
bool ListDirectory(std::string_view folder, std::vector<DirEntry>& entries,
                   std::vector<ListOmission>* omissions = nullptr);

// Day-count date-times (days since 30 December 1899, local time).
// Creation time is the birth time where the file system has one, else the
// last-write time.  Both raise zorbex::EPlatformError when the path cannot be read.
double GetCreationTime(std::string_view path);
double GetLastWriteTime(std::string_view path);
// Current local date and time as a day-count date-time.
double Now();
// Standard local date-and-time text of a day-count date-time: short date and
// long time, no time part at exactly midnight.
std::string FormatDateTime(double dateTime);

// Whether a file or folder of this name (one element: no separator) can
// exist on this host, so that a name an archive holds can be refused before
// anything is written.  On Linux every name of at most 255 bytes without a
// slash or a NUL, other than "." and ".."; on Windows also no name the
// system reserves for a device ("CON", "nul.txt", "COM1", "LPT³", "CONIN$"),
// none ending in a dot or a space, none with a character of  < > : " | ? *
// or below 32, and at most 255 UTF-16 units.
bool HostCanHoldName(std::string_view name);

// Deletes a file.  Like the host the design targets, a read-only file
// (no owner write permission) is not deleted.
bool DeleteFile(std::string_view path);
// True when a file at the path could be replaced: a regular file (links
// followed) in a folder that allows the change, and not read-only unless
// readOnlyToo.  False for a folder or a device; true when nothing is there.
bool CanReplaceFile(std::string_view path, bool readOnlyToo = false);
// True when both paths name the same existing file (same device and inode
// after links are followed, so hard links and different spellings count), or,
// when either does not exist, when their host paths are the same text.
bool SameFile(std::string_view a, std::string_view b);
// Creates the folder and every missing parent.
bool CreateDirectories(std::string_view path);
// Removes a folder and everything in it for good.
bool RemoveTree(std::string_view path);
// Moves a file or folder tree to the user's trash when the file system has
// one (freedesktop.org layout), else removes it for good.
bool MoveToTrash(std::string_view path);

enum class OpenMode { Read, Write, ReadWrite };

// A file handle.  Reads and writes return the count transferred (short on
// failure).  Seeks return the new position, or -1 on failure.
class File {
 public:
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file.
  static std::unique_ptr<File> Open(std::string_view path, OpenMode mode);
  // Creates (or truncates) a file for writing.
  static std::unique_ptr<File> Create(std::string_view path);

  size_t Read(void* buffer, size_t count);
  size_t Write(const void* buffer, size_t count);
  // 64-bit seek from the beginning.
  int64_t Seek(int64_t offset);
  // 64-bit seek to the end; returns the length.
  int64_t SeekEnd();
  // Seek to the end with a signed 32-bit position: lengths of 2 GiB or more
  // come back negative (or -1), as the format's 32-bit length rules expect.
  int64_t SeekEnd32();
  // The length as SeekEnd32 gives it, without moving the position; for a
  // file opened for reading, the length it had when it was opened (measured
  // then, as the open checks what it opened).
  int64_t Length32();
  // Asks the system to start reading the whole file now, so that a Read
  // later finds its data in memory: opening a batch of small files and
  // asking for all of them before reading any lets the disk serve them
  // together rather than one request at a time.  Only a hint.
  void WillRead();
  int64_t Position();
  // Flushes the written data to the storage device.
  bool Sync();
  void Close();

 private:
  friend class Folder;
  friend class PendingFile;
  friend class ReplacementFile;
  explicit File(int fd, int64_t openedLength = -1) : fd_(fd), openedLength_(openedLength) {}
  int fd_ = -1;
  int64_t openedLength_ = -1;  // measured at the open, when known
};

// An open folder, for writing below it without following symbolic links:
// every name given to these operations is one element (no separator), looked
// up inside this folder, and a link found there is never followed.  Used to
// write an archive's contents strictly below the destination the user chose.
class PendingFile;
class Folder {
 public:
  enum class Entry { Missing, Folder, File, ReadOnlyFile, Link, Other };
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens an existing folder; links in the path itself are followed (the
  // user chose it).
  static std::unique_ptr<Folder> Open(std::string_view path);
  // What the name is, the link itself not followed; Other also for a name
  // that cannot be examined.
  Entry Inspect(std::string_view name) const;
  // Opens a subfolder; nullptr when the name is missing, not a folder, or a
  // link.
  std::unique_ptr<Folder> OpenChild(std::string_view name) const;
  // Opens the folder a link leads to, when the link belongs to the
  // administrator or to this user (a link another user planted is never
  // followed); nullptr otherwise.
  std::unique_ptr<Folder> OpenTrustedLink(std::string_view name) const;
  // Creates a subfolder; false when it cannot be created (it exists already,
  // or the folder does not allow it).
  bool MakeChild(std::string_view name) const;
  // Creates a new, empty file for writing in this folder that takes a name
  // only when it is complete (PendingFile::Commit).  The folder must outlive
  // it.  nullptr when the folder does not allow it.
  std::unique_ptr<PendingFile> CreatePending() const;
  // Removes the temporary files that writers of this program left here when
  // they were killed: files of its temporary-name pattern that no process
  // holds and that have not changed for a few minutes.  Returns how many.
  size_t RemoveStaleTemporaries() const;

 private:
  friend class ReplacementFile;
  explicit Folder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A new file in a folder that takes its name there only once it is
// complete.  Where the file system allows it, the file has no name at all
// until then, so a process killed meanwhile leaves nothing behind; elsewhere
// it has a hidden temporary name of this program's pattern, which a later
// run removes (Folder::RemoveStaleTemporaries).  Destroyed without a
// successful Commit, the file is discarded.
class PendingFile {
 public:
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  File& file() { return *file_; }
  // Gives the file these permission bits before it takes its name.
  bool SetPermissions(uint32_t mode);
  // Closes the file and gives it its name in the folder (one element).
  // replace: an entry of that name is replaced in one step; otherwise this
  // fails when the name exists (also when it appeared meanwhile).  sync:
  // the data reach the storage device first.  False when that fails; the
  // file is then discarded.
  bool Commit(std::string_view name, bool replace, bool sync = false);

 private:
  friend class Folder;
  friend class ReplacementFile;
  PendingFile() = default;
  int folder_ = -1;             // the folder's descriptor (not owned)
  std::unique_ptr<File> file_;  // open until committed
  std::string temporary_;       // its temporary name; empty when it has none
};

// A file that replaces the one at its path only when it is complete: the
// data are written to a pending file in the path's folder (see PendingFile),
// and Commit puts it at the path in one step.  Destroyed without a
// successful Commit, it discards the new file, so a failed or abandoned
// write leaves whatever was at the path untouched.  Creating one also
// removes stale temporary files of killed runs from that folder.
class ReplacementFile {
 public:
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // nullptr when the new file cannot be created or the path ends in a
  // separator.
  static std::unique_ptr<ReplacementFile> Create(std::string_view path);
  File& file() { return pending_->file(); }
  // Gives the new file these permission bits (those of the file it
  // replaces, say) before it takes the path.
  bool SetPermissions(uint32_t mode);
  // Closes the file and puts it at the path in one step (when it replaces a
  // file, its data reach the device first, so a crash cannot leave neither
  // version).  Without replace this fails when a file has appeared at the
  // path meanwhile.  False when that fails; the new file is then discarded.
  bool Commit(bool replace = true);

 private:
  ReplacementFile() = default;
  std::unique_ptr<Folder> folder_;  // the folder of the path
  std::unique_ptr<PendingFile> pending_;
  std::string name_;  // the last element of the path
};

// ---------------------------------------------------------------- fault injection
// A test hook: makes the n-th file operation (counted from 1 after the call)
// of the given kinds fail as the host would report it (an open or creation
// that fails, a short read or write, a failed seek, rename or folder
// creation).  n = 0 switches it off.  Tests loop n = 1, 2, ... over an
// operation to see every failure path end cleanly.
enum FaultKind : unsigned {
  kFaultOpen = 1,
  kFaultRead = 2,
  kFaultWrite = 4,
  kFaultSeek = 8,
  kFaultRename = 16,
  kFaultMakeFolder = 32,
  kFaultAll = 63
};
void FailNthOperation(uint64_t n, unsigned kinds = kFaultAll);
// Whether the armed failure has happened since FailNthOperation.
bool InjectedFaultHappened();

// ---------------------------------------------------------------- process
// Folder of the running program, in drive form, with a trailing backslash.
std::string ProgramFolder();
// Makes ProgramFolder answer the given drive-form folder instead (tests point
// a program at a temporary folder with its own configuration files); an
// empty text restores the real folder.
void SetProgramFolder(std::string_view driveFolder);
// Command-line arguments without the program name, as given.
void SetCommandLine(int argc, char** argv);
// Replaces the arguments with these (UTF-8, without the program name): for
// a caller that has the arguments of a run at hand rather than in argv.
void SetCommandLineArguments(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLineArguments();
// Makes the memory allocator hand large buffers (1 MiB and more) back to the
// system when they are freed, instead of keeping them for reuse: the
// segment pipelines allocate and free buffers of up to 32 MiB on several
// threads, and kept ones would add up to far more than the pipelines hold
// at any time.  Safe to call more than once.
void ReturnLargeBuffersToSystem();
// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(std::string_view name);
// Starts a program without waiting for it; false when it cannot be started.
bool StartProgram(std::string_view path, std::string_view parameters);
// Sets the scheduling priority of every thread of the process from a level
// 0 (lowest) to 5 (highest) through its nice value (19, 10, 0, -5, -10,
// -20); threads started later inherit it.  Never a real-time class: a busy
// program must not starve the machine.  Where the process may not raise its
// priority that far, it takes the highest it may.  False when nothing could
// be set.
bool SetProcessPriorityLevel(unsigned level);
// The user manual the graphical program's Help item opens, in drive form,
// in the order this host's layouts keep it: on Linux the manual's first page
// in manual\ beside the program (the build folder), then in
// share\zorbex\manual\ of the prefix the program is installed in
// (<prefix>\lib\zorbex\); on Windows the help file en-zrbx.chm beside the
// program.  The first is the place a message about a missing manual names.
std::vector<std::string> HelpFileCandidates();
// Opens a file in the user's text editor: the application the desktop
// registers for plain text, started with the file as its one argument (no
// shell).  Never the desktop's generic opener, which would run a program or
// a launcher file instead of showing it.  False when no text editor is
// registered or it cannot be started.
bool OpenInTextEditor(std::string_view path);
// Opens a document (drive-form path) or a web address with the application
// the desktop has for it: on Linux through xdg-open, on Windows through the
// shell's "open" verb.  Only for files and addresses of this program's own
// choosing (its help file, its home page): an executable would be run.
// False when nothing could be started.
bool OpenDocument(std::string_view path);
bool OpenAddress(std::string_view address);
// The argument list a desktop entry's Exec value gives for one file: split by
// the entry format's quoting, %f %F %u %U replaced by the file (appended when
// none is there), other field codes dropped, %% a percent sign.
std::vector<std::string> ExpandDesktopExec(std::string_view exec, const std::string& file);
// The file name of one of this package's programs on this host: the name
// itself on Linux, lower-cased with ".exe" on Windows.
std::string ExecutableFileName(std::string_view name);
// Runs a console program of this package with one parameter the way this
// host's users expect of a tool started from a console program: on Linux
// in the same terminal, waiting for it to end (a terminal has no second
// window to give it, and its output would mix with the shell's prompt); on
// Windows in a console window of its own through the shell, without
// waiting.  False when it cannot be started.
bool RunConsoleProgram(std::string_view path, std::string_view parameter);
// The command that runs a console program (host path and arguments) in a
// terminal window of its own, for a graphical program: on Linux the
// desktop's terminal ($TERMINAL, else x-terminal-emulator or a known
// terminal found on PATH) with "-e" and the command; on Windows the command
// itself (a console program gets its own window).  Empty when no terminal
// is found.
std::vector<std::string> TerminalWindowCommand(const std::vector<std::string>& command);
// Starts a command (program, found on PATH when it has no folder, and its
// arguments) without waiting for it; false when it cannot be started.
bool StartCommand(const std::vector<std::string>& command);
// The line end of this host's text output: LF, or CR LF on Windows.
std::string_view LineEnd();
// Whether standard input and output are both a terminal, so a person can
// be asked.
bool IsInteractiveTerminal();
// Reads one line typed at the terminal without showing it (a password);
// false at the end of input.
bool ReadLineWithoutEcho(std::string& line);
// Whether this process is alone in its console window, which closes when
// it ends (a console program started from a graphical one on Windows).
bool OwnsConsoleWindow();
// Keeps Ctrl+C from interrupting the process.
void IgnoreInterruptKey();
// Writing to a pipe whose reader has gone fails like any other write instead
// of ending the process (a graphical program's diagnostics may go to one).
void IgnoreBrokenPipes();
// Whether a graphical program has a screen to open its windows on: on Linux
// an X or Wayland display named in the environment; on Windows always.
bool DisplayAvailable();
// The version of Windows the program runs on (major, minor), as the system
// reports it whatever compatibility mode the program was started in;
// nullopt on a host that is not Windows.
std::optional<std::pair<unsigned, unsigned>> WindowsVersion();
// Reads one line of standard input without its line end; false at the end
// of input.
bool ReadStandardInputLine(std::string& line);
// Writes the text to standard output as it stands (no line end added) and
// flushes it, in order with anything written through the C library.
void WriteStandardOutput(std::string_view text);

// ---------------------------------------------------------------- profiles
// Sets keys of one section of a Windows-style INI file: an existing key
// (found without regard to case) gets the new value in its place, a missing
// key is added at the end of its section, a missing section at the end of
// the file; every other line stays as it was.  The file is replaced in one
// step, so a failed write leaves the earlier file.  False on failure.
bool WriteProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& values);
// A Windows-style INI file: case-insensitive sections and keys, trimmed
// values, values cut at 2047 characters.
class ProfileFile {
 public:
  // nullopt when the file cannot be read.
  static std::optional<ProfileFile> Load(std::string_view path);
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal, or hexadecimal after "0x" or "$"; the default when the value is
  // missing or not a number.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t defaultValue) const;

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform
