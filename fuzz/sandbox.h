// The private sandbox shared by the reader's fuzz targets.
//
// Drive C: is mapped to a fresh temporary folder <root> holding only
//   <root>/in.vyk        the archive under test (C:\in.vyk)
//   <root>/box/dest/     the destination folder (C:\box\dest)
// The destination sits two levels down, so a write that leaves it (a stored
// path that extends the destination's name, "..", a drive-form path) lands in
// box/ or in <root> and is seen by CheckNoEscape, which stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/reader.h"

namespace fuzzbox {

constexpr char kArchiveDrivePath[] = "C:\\in.vyk";
constexpr char kDestinationDrivePath[] = "C:\\box\\dest";

// Host folder of the destination (valid after Create).
const std::filesystem::path& DestinationHost();

// Makes the sandbox and maps C: to it; stops the run when it cannot.
void Create();

// Reports a finding and stops the run (libFuzzer saves the input).
[[noreturn]] void Fail(const std::string& what);

// Writes the archive under test.
void WriteArchive(const uint8_t* data, size_t size);

// The outcome of one ExtractArchive call: its result and message, or -1
// when it raised one of the system's own errors (zorbex::Exception).
struct Outcome {
  int result = -1;
  std::string message;
};

// One ExtractArchive call on the archive under test.  A result without its
// matching message ("ERROR(n)" for a failure, "INFORMATION" for success)
// and a raised error that left no message are findings.
Outcome Run(engine::TExtractRequest request, const std::string& destination, const std::string& password);

// Stops the run when anything exists outside the destination.
void CheckNoEscape();

// Empties the destination for the next input.
void EmptyDestination();

}  // namespace fuzzbox
