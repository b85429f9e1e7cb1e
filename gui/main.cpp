// ZRBX64, the graphical archiver.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/Application.h"
#include "platform/platform.h"

namespace {

QtMessageHandler defaultHandler = nullptr;
QString firstPlatformWarning;

// While the toolkit starts: a display that cannot be opened ends the program
// with one clear line instead of the toolkit's abort and its plugin list.
void HandleToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platformMessage = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
  if (type == QtFatalMsg) {
    const QString reason = firstPlatformWarning.isEmpty() ? message : firstPlatformWarning;
    std::fprintf(stderr, "ZRBX64: cannot open the display: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (platformMessage) {
    if (firstPlatformWarning.isEmpty()) firstPlatformWarning = message;
    return;
  }
  if (defaultHandler) defaultHandler(type, context, message);
}

bool DisplayNamedByEnvironment() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  return platformName && *platformName;
}

bool DisplayConfigured() { return DisplayNamedByEnvironment() || platform::DisplayAvailable(); }

}  // namespace

int main(int argc, char** argv) {
  // Diagnostic lines written to a closed pipe must never end the program.
  platform::IgnoreBrokenPipes();
  if (!DisplayConfigured()) {
    std::fprintf(stderr, "ZRBX64: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
    return 1;
  }
  gui::ChooseToolkitPlatform();
  defaultHandler = qInstallMessageHandler(HandleToolkitMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(defaultHandler);
  // The toolkit has taken its own options out of the arguments.
  platform::SetCommandLine(argc, argv);
  platform::ReturnLargeBuffersToSystem();
  gui::GuiApplication program;
  const int early = program.StartUp();
  if (early >= 0) return early;
  return application.exec();
}
