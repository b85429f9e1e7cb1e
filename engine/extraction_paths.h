// Where the stored paths of an archive go on extraction: normalising them,
// placing each stored folder strictly below a root folder, the rules a safe
// file or folder name keeps, the messages that refuse an unsafe path, and
// opening (and making) the folders of a place without following a link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/state.h"
#include "platform/platform.h"

namespace engine {

// Replaces every pair of backslashes by one in a single left-to-right pass
// (three in a row become two).  The round trip through the ANSI code page
// that precedes it is the identity here: that code page is UTF-8.
std::string NormalisePath(const std::string& joined);

// Where a stored folder goes.  Every folder and file of an extraction is
// created strictly below a root folder: the destination, or, for an archive
// of absolute paths extracted without a destination, the root of the drive
// the stored path names.  The elements are the folder names below the root;
// display is the drive-form path of the folder, ending in a separator, so a
// file name is always joined with exactly one separator (a person reads it
// in the host's form).
struct FolderPlace {
  std::string root;                   // drive form, opened following links (the user chose it)
  std::vector<std::string> elements;  // created and opened without following links
  std::string display;
  // Restoring to the stored locations: the way there is the user's own file
  // system, so links that belong to the administrator or to the user (a
  // linked /home, say) are followed; a link another user planted is not.
  bool followTrustedLinks = false;
};

// The place of a stored folder path, or false when the path would lead
// outside the root.
//  - With a destination: a stored absolute path "C:\Data\" goes below it as
//    "\C\Data\" (the drive becomes a plain folder name); a path beginning
//    with two separators (a network path) is refused.
//  - Without a destination (absolute archives only): the stored path must be
//    in drive form and goes back to that drive.
bool PlaceFolder(const std::string& stored, bool absolutePaths, const std::string& destination, FolderPlace& place);

// A stored file name that names one entry of its folder and nothing else.
bool FileNameIsSafe(const std::string& name);

// The refusal of a place on this host (a link found on the way there): the
// path in the host's form.
std::string UnsafePathMessage(const std::string& path);
// The refusal of a stored path: the path as the archive holds it (a name in
// the archive, not a place here) and, when there is one, the destination it
// was to go below in the host's form.  The two are never joined: together
// they would name a path that exists nowhere.
std::string UnsafeStoredPathMessage(const std::string& stored, const std::string& destination);

// Places every stored folder of the archive (places: one per folder record)
// and checks every file name, refusing the archive before anything is
// written when one of them would leave the destination, holds a character
// no file name may hold, or is a name this host cannot give a file or
// folder (on Windows "CON", "a.", "a*"): met only when its turn came, such
// a name would leave the files before it written and its folder made.
// False with message set to the refusal.
bool PlaceStoredPaths(const TLoadedArchive& archive, const std::string& destination, std::vector<FolderPlace>& places,
                      std::string& message);

// Opens the folders of places one after the other, keeping the folders of
// the place opened last open from its root down: places come in the
// archive's folder order, a folder's subfolders after it, so the next place
// opens only the elements it does not share with the last one, inside the
// folder already open (checked as it was opened, and never looked up by its
// path again).  A path deeper than kMaxOpen elements is walked with two
// folders open at a time instead.
class PlaceOpener {
 public:
  // Where a link found on the way is refused (UnsafePathMessage).
  explicit PlaceOpener(std::string& message) : message_(message) {}

  // Opens (and with create, makes) the folders of a place one element at a
  // time, each inside the one before it and none through a symbolic link.
  // Returns 0 with the deepest folder open, xrUnsafePath for a link on the
  // way, missingCode for a missing folder that may not be created, or
  // failedCode.  made (when given) tells whether this call made the deepest
  // folder, which was then empty.
  uint8_t Open(const FolderPlace& place, bool create, uint8_t missingCode, uint8_t failedCode,
               const platform::Folder*& folder, bool* made = nullptr);

 private:
  static constexpr size_t kMaxOpen = 128;

  size_t Reuse(const FolderPlace& place);
  uint8_t Step(const FolderPlace& place, size_t k, bool create, uint8_t missingCode, uint8_t failedCode,
               std::unique_ptr<platform::Folder>& walked, bool* made);
  uint8_t HandOverWalk(const FolderPlace& place, std::unique_ptr<platform::Folder>& walked, uint8_t failedCode);
  uint8_t Unsafe(const std::string& path);
  uint8_t Forget(uint8_t code);

  std::string& message_;
  // The folders of the place opened last, its root first.
  std::string openRoot_;
  bool openFollowsLinks_ = false;
  std::vector<std::string> openElements_;
  std::vector<std::unique_ptr<platform::Folder>> openFolders_;
};

}  // namespace engine
