#include "gui/EngineRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "engine/format.h"
#include "engine/reader.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "platform/exception.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

const char kOperationRunningMessage[] = "Another archive operation is still running. Please wait until it has ended.";

namespace {
std::function<void(uint64_t)> fileGate;
}

namespace {

// A structures-only load into the engine's state, under the guard the caller
// holds.
uint8_t LoadIntoEngine(engine::TExtractRequest request, const std::string& path, engine::ArchiveLocation& location,
                       std::string& message) {
  // Structure loads never look at the destination, the flags or the
  // password; the placeholder and both flags on are what they pass.
  engine::EngineReporter quiet;
  try {
    return engine::ExtractArchive(request, path, engine::kPlaceholderDestination, true, true,
                                  settings::Options.UserPassword, location, message, quiet);
  } catch (const std::exception& error) {
    message = DescribeException(error);
    return 255;
  }
}

}  // namespace

ArchiveStructures LoadArchiveStructures(StructureCheck check, const std::string& path) {
  const engine::TExtractRequest request =
      check == StructureCheck::Test ? engine::erTestStructures : engine::erLoadStructures;
  ArchiveStructures loaded;
  engine::ArchiveLocation location;
  EngineUse use;
  if (!use.Acquired()) {
    loaded.message = kOperationRunningMessage;
    return loaded;
  }
  loaded.code = LoadIntoEngine(request, path, location, loaded.message);
  loaded.sfx = location.archiveKind == engine::akSFX;
  if (loaded.code != 0) return loaded;
  loaded.header = engine::DecodeHeader(engine::LoadedArchive.header);
  loaded.files = engine::LoadedArchive.files;
  loaded.folderPaths.reserve(loaded.files.size());
  for (const engine::TZorbexFileRecord& file : loaded.files)
    loaded.folderPaths.push_back(platform::Utf16ToUtf8(engine::LoadedFolderPathOf(file)));
  return loaded;
}

bool LoadsAsSFXArchive(const std::string& path) {
  EngineUse use;
  if (!use.Acquired()) return false;
  // The probe loads into the engine's state: what it held is put back.
  engine::TLoadedArchive held = std::move(engine::LoadedArchive);
  engine::LoadedArchive = engine::TLoadedArchive();
  engine::ArchiveLocation location;
  std::string message;
  const uint8_t result = LoadIntoEngine(engine::erLoadStructures, path, location, message);
  engine::LoadedArchive = std::move(held);
  return result == 0 && location.archiveKind == engine::akSFX;
}

std::vector<SFXModuleSummary> LoadedSFXModules() {
  std::vector<SFXModuleSummary> modules;
  for (const auto& module : engine::SFXModuleCollection)
    modules.push_back({module.ZorbexSFXModuleType, uint64_t(module.ZorbexSFXModuleNormalDataSize)});
  return modules;
}

bool SFXModulesReady() { return engine::SFXModulesLoaded(engine::SFXModuleCollection); }

std::string DescribeException(const std::exception& error) {
  if (const auto* own = dynamic_cast<const zorbex::Exception*>(&error))
    return "ERROR: " + own->Message() + " (" + own->ClassName() + ")";
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "ERROR: Out of memory. (EOutOfMemory)";
  return std::string("ERROR: ") + error.what();
}

bool GuiReporter::IsAbortRequested() { return runner_.AbortRequested(); }

void GuiReporter::BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) {
  const bool creation = operation_ == Operation::Creation;
  runner_.UpdateProgress([&](ProgressState& p) {
    p.path = displayPath;
    p.overallMaximum = count == 0 ? 0 : int64_t(count - 1);
    p.overallPosition = creation ? int64_t(index) : int64_t(index + 1);
    if (!creation) {
      // A file without segments gets no segment report: its bar stays empty.
      p.fileMaximum = 0;
      p.filePosition = 0;
    }
  });
  if (const auto& gate = EngineRunner::FileGate()) gate(index);
}

void GuiReporter::BeginSegment(uint32_t index, uint32_t count) {
  const bool creation = operation_ == Operation::Creation;
  runner_.UpdateProgress([&](ProgressState& p) {
    p.fileMaximum = count;
    p.filePosition = creation ? int64_t(index) + 1 : int64_t(index);
  });
}

void GuiReporter::ReportDebugLine(const std::string& text) {
  try {
    platform::WriteStandardOutput(text + "\n");
  } catch (...) {}
}

EngineRunner::EngineRunner() = default;

EngineRunner::~EngineRunner() { AbortAndWait(); }

bool EngineRunner::Start(std::function<OperationResult(engine::EngineReporter&)> job, GuiReporter::Operation operation,
                         std::function<void(const OperationResult&)> done) {
  if (worker_.joinable()) return false;
  auto use = std::make_unique<EngineUse>();
  if (!use->Acquired()) return false;
  use_ = std::move(use);
  abort_.store(false);
  discardResult_ = false;
  done_ = std::move(done);
  {
    std::lock_guard lock(mutex_);
    progress_ = ProgressState{};
  }
  worker_ = std::thread([this, job = std::move(job), operation] {
    OperationResult result;
    try {
      GuiReporter reporter(*this, operation);
      result = job(reporter);
    } catch (const std::exception& error) {
      result.code = 255;
      result.message = DescribeException(error);
    } catch (...) {
      result.code = 255;
      result.message = "ERROR: Unknown error.";
    }
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
    }
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  return true;
}

void EngineRunner::Finish() {
  if (!worker_.joinable()) return;
  worker_.join();
  use_.reset();
  OperationResult result;
  {
    std::lock_guard lock(mutex_);
    result = result_;
  }
  auto done = std::move(done_);
  done_ = nullptr;
  if (done && !discardResult_) done(result);
  emit finished();
}

void EngineRunner::AbortAndWait() {
  if (!worker_.joinable()) return;
  discardResult_ = true;
  abort_.store(true);
  worker_.join();
  use_.reset();
  done_ = nullptr;
}

ProgressState EngineRunner::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void EngineRunner::UpdateProgress(const std::function<void(ProgressState&)>& change) {
  std::lock_guard lock(mutex_);
  change(progress_);
  ++progress_.serial;
}

void EngineRunner::SetFileGate(std::function<void(uint64_t)> gate) { fileGate = std::move(gate); }
const std::function<void(uint64_t)>& EngineRunner::FileGate() { return fileGate; }

EngineRunner& Runner() {
  static EngineRunner* runner = new EngineRunner;
  return *runner;
}

}  // namespace gui
