// libFuzzer target of the archive reader.  Each input is written as an
// archive file into the private sandbox (fuzz/sandbox.h) and handed to
// engine::ExtractArchive.
//
// Built twice from this source (see fuzz/CMakeLists.txt):
//   ZORBEX_FUZZ_EXTRACT=0  reader_fuzzer_structures: recognition, header checks
//                          and loading of both structures (erTestStructures);
//   ZORBEX_FUZZ_EXTRACT=1  reader_fuzzer_extract: full extraction into
//                          C:\box\dest with the password "password1", and
//                          again with an empty password when that succeeds
//                          (an encrypted archive then raises ECipher).
// After every input nothing may exist outside the destination, which is then
// emptied.
//
// Raised errors derived from zorbex::Exception (ECipher, platform errors)
// are expected outcomes of hostile input; anything else escapes to libFuzzer.
#include <cstddef>
#include <cstdint>

#include "engine/format.h"
#include "engine/reader.h"
#include "fuzz/sandbox.h"

#ifndef ZORBEX_FUZZ_EXTRACT
#define ZORBEX_FUZZ_EXTRACT 0
#endif

namespace {

#if ZORBEX_FUZZ_EXTRACT
constexpr char kPassword[] = "password1";
#endif

int RunChecked(engine::TExtractRequest request, const std::string& destination, const std::string& password) {
  const fuzzbox::Outcome outcome = fuzzbox::Run(request, destination, password);
  fuzzbox::CheckNoEscape();
  fuzzbox::EmptyDestination();
  return outcome.result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzbox::Create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbox::WriteArchive(data, size);
#if ZORBEX_FUZZ_EXTRACT
  if (RunChecked(engine::erExtract, fuzzbox::kDestinationDrivePath, kPassword) == 0)
    RunChecked(engine::erExtract, fuzzbox::kDestinationDrivePath, "");
#else
  RunChecked(engine::erTestStructures, engine::kPlaceholderDestination, "");
#endif
  return 0;
}
