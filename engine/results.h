// Numbered results and their texts.  Every engine operation that reports
// numbered results names each of its texts in an enumeration and keeps one
// table of them in that order, each row naming its value, so that a name,
// its number and its text are written once, side by side; failing is one
// call with the name.  Where the enumeration's values are the numbers, the
// row's number is its name.  "{}" in a text stands for the detail the
// operation adds (a path, a code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct TResultText {
  uint8_t number;
  const char* text;
};

// A row of a table whose enumeration is ordinal: the value it stands for,
// the number reported and the text (several values may share a number).
template <typename Name>
struct TNamedResultText {
  Name name;
  uint8_t number;
  const char* text;
};

// What a number without a row of its table is shown with.
inline constexpr char kUnhandledResultText[] =
    "ERROR(99): Unhandled error occured. Please contact the author of the program.";

// The text of the row a number names in a table of numbered results; the
// unhandled-error text for a number the table lacks.
template <size_t N>
const char* ResultTextOf(const TResultText (&table)[N], uint8_t number) {
  for (const TResultText& result : table)
    if (result.number == number) return result.text;
  return kUnhandledResultText;
}

// The text with its "{}" replaced by the detail (the text as it stands when
// it has none).
template <typename Row>
std::string ResultMessage(const Row& result, std::string_view detail = {}) {
  std::string text = result.text;
  const size_t at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, detail);
  return text;
}

}  // namespace engine
