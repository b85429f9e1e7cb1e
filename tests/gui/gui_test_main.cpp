// Runs the registered QtTest classes: all of them, or the one named by
// "-suite NAME" (further arguments go to QtTest).
#include <QApplication>
#include <QtTest>
#include <cstring>
#include <memory>

#include "tests/gui/gui_test_support.h"

namespace guitest {
const std::vector<std::pair<std::string, TestFactory>>& RegisteredTestClasses();
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::string only;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-suite") == 0 && i + 1 < argc)
      only = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  int failures = 0;
  bool ran = false;
  for (const auto& [name, factory] : guitest::RegisteredTestClasses()) {
    if (!only.empty() && name != only) continue;
    ran = true;
    std::unique_ptr<QObject> test(factory());
    failures += QTest::qExec(test.get(), int(rest.size()), rest.data());
  }
  if (!ran) {
    std::fprintf(stderr, "no test class named %s\n", only.c_str());
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
