// libFuzzer target of the reconstruction utility's check and salvage.  Each
// input is written as an archive file into the private sandbox
// (fuzz/sandbox.h), checked with the password "password1", and when damage
// is found the repaired archive is written beside it.  Findings besides
// the sanitizers' reports:
//  - a write anywhere but the one repaired archive (CheckNoEscape, once it
//    is removed);
//  - a repaired archive that a second check does not find intact: salvage
//    must only ever write an archive whose every byte checks.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/archive_check.h"
#include "fuzz/sandbox.h"
#include "platform/exception.h"

namespace {

constexpr char kPassword[] = "password1";

// Checks an archive fully; false when a raised system error ended it.
bool CheckAll(const std::string& path, engine::TArchiveCheck& check) {
  if (!engine::ReadArchiveStructures(path, check)) return true;
  try {
    engine::CheckFileData(check, kPassword, {});
  } catch (const zorbex::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzbox::Create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbox::WriteArchive(data, size);
  engine::TArchiveCheck check;
  if (CheckAll(fuzzbox::kArchiveDrivePath, check) && check.State() == engine::TArchiveState::Damaged) {
    std::string repaired;
    if (engine::WriteRepairedArchive(check, repaired) == 0) {
      if (repaired != "C:\\in (repaired).vyk") fuzzbox::Fail("the repaired archive has the name " + repaired);
      engine::TArchiveCheck second;
      if (!CheckAll(repaired, second) || second.State() != engine::TArchiveState::Intact ||
          second.IntactFiles() != check.IntactFiles())
        fuzzbox::Fail(
            "the repaired archive does not check intact: " +
            (second.failure.empty() ? std::to_string(second.damage.size()) + " damaged regions" : second.failure));
      std::error_code ec;
      std::filesystem::remove(fuzzbox::DestinationHost().parent_path().parent_path() / "in (repaired).vyk", ec);
    }
  }
  fuzzbox::CheckNoEscape();
  return 0;
}
