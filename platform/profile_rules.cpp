// INI files read by the usual Windows profile rules: case-insensitive sections
// and keys, trimmed values, values cut at 2047 characters.  The rules are the
// same on every host; only reading and replacing the file are the host's
// (posix/profile_posix.cpp, win32/profile_win32.cpp).
#include <cstdint>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr size_t kMaximumValueUnits = 2047;

// Only spaces and tabs are stripped; callers remove a trailing CR before trimming.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Case is folded for ASCII letters only, so any other byte, including every byte of a UTF-8
// sequence, must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Cuts the value to at most 2047 UTF-16 code units, never inside a UTF-8
// sequence.
std::string CutValue(std::string_view value) {
  // The lead byte gives the sequence length, and only four-byte sequences cost two units. For
  // example, 2046 ASCII characters followed by one four-byte character need 2048 units, so the cut
  // falls before that character and 2046 bytes are kept.
  size_t units = 0, pos = 0;
  while (pos < value.size()) {
    const unsigned char lead = static_cast<unsigned char>(value[pos]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence that runs past the end is counted as single bytes, so pos never passes
    // value.size().
    if (pos + length > value.size()) length = 1;
    const size_t need = length == 4 ? 2 : 1;
    if (units + need > kMaximumValueUnits) break;
    units += need;
    pos += length;
  }
  return std::string(value.substr(0, pos));
}

}  // namespace

std::optional<ProfileFile> ProfileFile::Load(std::string_view path) {
  std::string content;
  if (!detail::ReadWholeFile(path, content)) return std::nullopt;
  // The byte-order mark is dropped so that a section header or key on the first line is still
  // recognized.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);

  ProfileFile profile;
  std::string section;
  std::string_view rest(content);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line with no newline is still read; an empty tail ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // The section name is the trimmed text between '[' and the first ']', or the rest of the
      // line when there is no ']'. Any text after ']' is ignored.
      section = std::string(Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    std::string_view value = Trimmed(line.substr(equals + 1));
    // One pair of matching quotes is removed, and only when both ends carry the same quote
    // character.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // Entries are kept in file order, and duplicates are kept too.
    profile.entries_.push_back({section, std::string(key), CutValue(value)});
  }
  return profile;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  // The first match wins, so an earlier duplicate hides a later one, even when it comes from a
  // repeated section.
  for (const auto& entry : entries_)
    if (EqualNoCase(entry.section, section) && EqualNoCase(entry.key, key)) return entry.value;
  return std::string(defaultValue);
}

int64_t ProfileFile::ReadInteger(std::string_view section, std::string_view key, int64_t defaultValue) const {
  // A missing key reads as an empty string, which returns defaultValue below.
  const std::string text = ReadString(section, key, "");
  std::string_view digits(text);
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  unsigned base = 10;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (!digits.empty() && digits.front() == '$') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return defaultValue;
  uint64_t value = 0;
  for (char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else
      return defaultValue;
    // This rejects any digit that would make value * base + digit exceed UINT64_MAX.
    if (value > (UINT64_MAX - digit) / base) return defaultValue;
    value = value * base + digit;
  }
  // Decimal values must fit a signed 64-bit number; hexadecimal ones may use
  // all 64 bits (two's complement), as "$FFFFFFFFFFFFFFFF" means -1.
  if (base == 10 && value > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return defaultValue;
  const int64_t result = int64_t(value);
  // The negation is done in unsigned arithmetic, so "-9223372036854775808" gives 2^63, which
  // becomes INT64_MIN without any signed overflow.
  return negative ? int64_t(0 - value) : result;
}

namespace detail {

std::string MergeProfileText(std::string content, bool existed, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& values) {
  // A byte-order mark stays in front of the first line.
  std::string mark;
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    mark = content.substr(0, 3);
    content.erase(0, 3);
  }

  // Split into lines (their ends dropped); the file is written back with the
  // line end it used, CR LF for a new file.
  const bool crlf = !existed || content.find("\r\n") != std::string::npos || content.empty();
  std::vector<std::string> lines;
  for (std::string_view rest(content); !rest.empty();) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A final newline does not add an empty last line.
    lines.emplace_back(line);
  }

  // Where the section starts and ends (the line after its last non-empty
  // line, so new keys join it rather than follow trailing blank lines).
  auto sectionOf = [](std::string_view line) -> std::optional<std::string_view> {
    line = Trimmed(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    return Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
  };
  // begin == lines.size() means the section was not found; otherwise it points at the first
  // matching header, compared without case.
  size_t begin = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = sectionOf(lines[i]);
    if (name && EqualNoCase(*name, section)) {
      begin = i;
      break;
    }
  }
  if (begin == lines.size()) {
    // A blank line separates the new header from any text above it.
    if (!lines.empty() && !Trimmed(lines.back()).empty()) lines.emplace_back();
    std::string header(1, '[');
    header.append(section);
    header.push_back(']');
    lines.push_back(std::move(header));
    begin = lines.size() - 1;
  }
  for (const auto& [key, value] : values) {
    // Both positions are recomputed for each key, because an earlier insert shifts the lines.
    size_t end = begin + 1, insertAt = begin + 1;
    bool updated = false;
    for (; end < lines.size() && !sectionOf(lines[end]); ++end) {
      const std::string_view line = Trimmed(lines[end]);
      if (!line.empty()) insertAt = end + 1;
      if (line.empty() || line.front() == ';') continue;
      const size_t equals = line.find('=');
      if (equals != std::string_view::npos && EqualNoCase(Trimmed(line.substr(0, equals)), key)) {
        // The line is rewritten with the caller's key spelling, and its original spacing is lost.
        // Only the first matching key is changed.
        lines[end] = key + "=" + value;
        updated = true;
        break;
      }
    }
    // Example: with lines "[A]", "x=1", "", "[B]", a new key y is inserted at index 2, which keeps
    // the blank line before "[B]".
    if (!updated) lines.insert(lines.begin() + std::ptrdiff_t(insertAt), key + "=" + value);
  }

  std::string output = mark;
  // Every line, including the last, ends with the chosen line end.
  for (const std::string& line : lines) output += line + (crlf ? "\r\n" : "\n");
  return output;
}

}  // namespace detail

}  // namespace platform
