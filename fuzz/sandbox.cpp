// The private sandbox shared by the reader's fuzz targets (see sandbox.h).
#include "fuzz/sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/progress_sink.h"
#include "engine/state.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace fuzzbox {

namespace {

// Names inside Root: the archive under test sits directly in Root, beside the folder "box".
constexpr char kArchiveName[] = "in.vyk";

// Create sets all four paths once. Root is the mkdtemp folder, Box is Root/box, Destination is
// Root/box/dest and ArchiveHost is Root/in.vyk. Before Create, Root is empty, so RemoveRoot does
// nothing.
fs::path Root, Box, Destination, ArchiveHost;

// Never asks to stop and says nothing.
class QuietReporter : public engine::EngineReporter {
 public:
  bool IsAbortRequested() override { return false; }
};

// Gives the owner full rights on everything below `folder`, so that
// read-only files and folders written by an extraction can be removed.
void MakeWritable(const fs::path& folder) {
  std::error_code ec;
  // The folder's own rights are added first, because a folder without owner read and execute
  // rights cannot be listed, and the walk below would stop at once.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  // An error while walking ends the walk. An error on one entry's permissions is ignored, so one
  // stubborn entry does not stop the rest.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    // Links are skipped because fs::permissions follows them by default, and would change the
    // rights of the link's target instead.
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

void RemoveRoot() {
  if (Root.empty()) return;
  MakeWritable(Root);
  std::error_code ec;
  // A removal error is dropped, since this runs from Fail and at exit, where nothing more can be
  // reported.
  fs::remove_all(Root, ec);
}

// The names in a folder; a folder that cannot be listed is a failure.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.insert(it->path().filename().string());
  // The error message is added to the finding, so a listing failure is not mistaken for a folder
  // that holds the wrong names.
  if (ec) Fail("cannot list " + folder.string() + ": " + ec.message());
  return names;
}

std::string Join(const std::set<std::string>& names) {
  std::string text;
  // Example: {"a", "b"} gives "\"a\", \"b\"", with no separator before the first name.
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + ("\"" + n + "\"");
  return text;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at a link itself, so a link named "box" or "dest" that points at a folder
  // does not count as the real folder.
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Every result comes with its message: "ERROR(n): ..." for a failure, an
// "INFORMATION" text for success.
void CheckMessage(uint8_t result, const std::string& message) {
  if (result == 0) {
    // rfind(text, 0) == 0 is a prefix test: it holds only when the message starts with
    // "INFORMATION".
    if (message.rfind("INFORMATION", 0) != 0) Fail("result 0 with the message \"" + message + "\"");
    return;
  }
  // The number must be followed by ")": for result 3 the prefix is "ERROR(3)", so a message
  // "ERROR(30): ..." fails the test.
  const std::string prefix = "ERROR(" + std::to_string(result) + ")";
  if (message.rfind(prefix, 0) != 0) Fail("result " + std::to_string(result) + " with the message \"" + message + "\"");
}

}  // namespace

const fs::path& DestinationHost() { return Destination; }

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n==reader_fuzzer== %s\n", what.c_str());
  std::fflush(stderr);
  // The sandbox is removed here because std::abort does not run the atexit handler that would
  // otherwise remove it.
  RemoveRoot();
  std::abort();
}

void Create() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "zorbex-fuzz.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why it gets pattern's own buffer; Root then
  // takes the completed name.
  if (ec || !mkdtemp(pattern.data())) Fail("cannot create the sandbox folder");
  Root = pattern;
  Box = Root / "box";
  Destination = Box / "dest";
  ArchiveHost = Root / kArchiveName;
  fs::create_directories(Destination, ec);
  if (ec) Fail("cannot create " + Destination.string());
  // RemoveRoot is registered only after the folders exist.
  std::atexit(RemoveRoot);

  // Drive C: is mapped to Root through the environment, and the drive map is reloaded so that the
  // new mapping takes effect.
  setenv("ZORBEX_DRIVES", ("C=" + Root.string()).c_str(), 1);
  platform::ReloadDriveMap();
}

void WriteArchive(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(ArchiveHost.c_str(), "wb");
  if (!out) Fail("cannot write " + ArchiveHost.string());
  // An empty input needs no fwrite and leaves an empty archive file.
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  // fclose is checked as well, because buffered data may fail to reach the file only when it is
  // closed.
  if (std::fclose(out) != 0 || !written) Fail("cannot write " + ArchiveHost.string());
}

Outcome Run(engine::TExtractRequest request, const std::string& destination, const std::string& password) {
  QuietReporter reporter;
  engine::ArchiveLocation location;
  engine::TEngineState state;  // each run reads the archive afresh
  Outcome outcome;
  try {
    const uint8_t code = engine::ExtractArchive(state, request, kArchiveDrivePath, destination, true, true, password,
                                                location, outcome.message, reporter);
    // The message is checked before the result is stored; when ExtractArchive throws,
    // outcome.result keeps its -1.
    CheckMessage(code, outcome.message);
    outcome.result = code;
  } catch (const zorbex::Exception&) {
    // A raised error that did leave a message is a normal outcome with result -1.
    if (outcome.message.empty()) Fail("a raised error left no message");
  }
  return outcome;
}

void CheckNoEscape() {
  const std::set<std::string> atRoot = Names(Root);
  // Root must hold exactly in.vyk and a real folder "box". Any extra name, such as a file written
  // through "..", is a finding.
  if (atRoot != std::set<std::string>{kArchiveName, "box"} || !IsRealFolder(Box))
    Fail("a write escaped the destination folder: " + Root.string() + " holds " + Join(atRoot) + " (expected only \"" +
         kArchiveName + "\" and the folder \"box\")");
  const std::set<std::string> inBox = Names(Box);
  if (inBox != std::set<std::string>{"dest"} || !IsRealFolder(Destination))
    Fail("a write escaped the destination folder: " + Box.string() + " holds " + Join(inBox) +
         " (expected only the folder \"dest\")");
}

void EmptyDestination() {
  std::error_code ec;
  // An already empty destination is left alone. An error from is_empty falls through to the full
  // clearing below.
  if (fs::is_empty(Destination, ec) && !ec) return;
  // Rights are added first so that read-only files and folders written by an extraction can be
  // removed.
  MakeWritable(Destination);
  for (auto it = fs::directory_iterator(Destination, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
    if (removeError) Fail("cannot empty the destination: " + it->path().string() + ": " + removeError.message());
  }
  // The destination is checked again afterwards, because a listing error ends the loop without a
  // finding.
  if (ec || !fs::is_empty(Destination, ec)) Fail("cannot empty the destination " + Destination.string());
}

}  // namespace fuzzbox
