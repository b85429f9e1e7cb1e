// The tables of numbered results: every "ERROR(n)" text carries its own
// number, the numbers rise in table order, no number and text pair is
// written twice, and each row of creation's table names the value it
// stands at.
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/creation.h"
#include "engine/reader.h"

namespace {

template <typename Row, size_t N>
void CheckTable(const Row (&table)[N], const char* name) {
  std::set<std::pair<int, std::string>> seen;
  int previous = -1;
  for (const Row& result : table) {
    SCOPED_TRACE(std::string(name) + ": " + result.text);
    const std::string text = result.text;
    ASSERT_FALSE(text.empty());
    if (text.rfind("ERROR(", 0) == 0) {
      EXPECT_EQ(text.rfind("ERROR(" + std::to_string(result.number) + "): ", 0), 0u);
    }
    EXPECT_GE(int(result.number), previous) << "out of the order of the numbers";
    previous = result.number;
    EXPECT_TRUE(seen.insert({result.number, text}).second) << "written twice";
  }
}

TEST(ResultTables, NumbersAndTextsAgree) {
  CheckTable(engine::kCreateResults, "creation");
  CheckTable(engine::kLoadResults, "loading");
  CheckTable(engine::kExtractResults, "extraction");
}

// A row out of place would give a failure another failure's number and text.
TEST(ResultTables, CreationRowsNameTheirValues) {
  for (size_t i = 0; i < std::size(engine::kCreateResults); ++i) {
    SCOPED_TRACE(engine::kCreateResults[i].text);
    EXPECT_EQ(size_t(engine::kCreateResults[i].name), i);
  }
}

TEST(ResultTables, DetailsFillTheirPlace) {
  using engine::TCreateFailure;
  EXPECT_EQ(engine::ResultMessage(engine::kCreateResults[size_t(TCreateFailure::CannotCreateArchive)], " (\"C:\\a\")"),
            "ERROR(5): Unable to create file. (\"C:\\a\")");
  EXPECT_EQ(engine::ResultMessage(engine::kCreateResults[size_t(TCreateFailure::UnknownCipher)], "7"),
            "ERROR(17): Cipher type unknown/not supported (7).");
  EXPECT_EQ(engine::ResultMessage(engine::kCreateResults[size_t(TCreateFailure::NameCollision)], "ignored"),
            "ERROR(1): Name collision error (destination and the source are the same).");
}

}  // namespace
