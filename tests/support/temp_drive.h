// A temporary folder mapped as drive C: for the duration of a test, so that
// drive-form paths such as C:\Data\a.txt name files inside it.  On Linux a
// new folder mapped through ZORBEX_DRIVES; on Windows (the tests of the
// Windows programs, under wine) drive C: of a wine prefix made for the
// tests, whose own entries are left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempDrive {
 public:
  TempDrive();   // creates the folder, sets ZORBEX_DRIVES=C=<folder>
  ~TempDrive();  // removes it and restores the previous map
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::string& host() const { return host_; }  // host folder, no trailing '/'
  // The path the programs show for the host path host() + rest ("/a/b.txt"):
  // that text on Linux, the drive form on Windows ("C:\a\b.txt").
  std::string Shown(const std::string& rest) const;
  // Host path of a drive-form path below C:\ ("C:\a\b" -> host()/a/b).
  std::string Host(const std::string& drivePath) const;

  // Host-side helpers, relative to the folder ("a/b.txt").
  void WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // A symbolic link to a folder, both relative to the folder; false where
  // this host does not let the user make one.
  bool MakeFolderLink(const std::string& target, const std::string& link) const;

 private:
  std::string host_;
  std::string previous_;
  bool hadPrevious_ = false;
  std::vector<std::string> kept_;  // Windows: what drive C: held before
};

// Deterministic bytes that do not compress.
std::string PseudoRandom(size_t length, uint32_t seed);
// True when a file with the programs' temporary-name prefix (".~zrbx") is
// left anywhere below the host folder.
bool HasTemporaryFile(const std::string& hostFolder);
// Makes a chain of folders below the host folder `top` whose path is longer
// than the system allows a path to be (one element at a time); the returned
// object removes the chain, which is too deep for a removal by path.
struct TooDeepChain {
  std::string top;
  ~TooDeepChain();
};
TooDeepChain MakeTooDeepChain(const std::string& top);
// The first element of the chain below top.
std::string TooDeepChainElement();

// Runs a shell command; returns its exit status and captures standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace testsupport
