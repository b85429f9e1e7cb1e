// RC4 keyed from the password: the key is the first L bytes of the
// password's UTF-16 little-endian form, L being its number of code units.
// Only the first half of the password therefore reaches the key; archives
// depend on this, so it must never change.
#include "engine/cipher.h"

#include <utility>

#include "platform/platform.h"

namespace engine {

namespace {

void CheckKeyLength(size_t keyLength) {
  if (keyLength > kMaximumKeyLength)
    throw ECipher(99, "ERROR: Maximum RC4 key length is 256 B (in this modification).");
  if (keyLength < kMinimumKeyLength) throw ECipher(100, "ERROR: Minimum RC4 key length is 8 B (in this modification).");
}

}  // namespace

void CheckCipherKey(const std::string& password) { CheckKeyLength(platform::Utf16Length(password)); }

bool ApplyCipher(uint8_t cipherType, uint8_t direction, uint8_t* data, size_t length, const std::string& password) {
  // Only code 1 names a cipher; any other code leaves the data as they are.
  if (cipherType != 1) return true;
  if (direction != 0 && direction != 1) return false;

  const std::u16string wide = platform::Utf8ToUtf16(password);
  const size_t keyLength = wide.size();
  CheckKeyLength(keyLength);
  // Byte k of the UTF-16LE form: the low byte of unit k/2 when k is even,
  // its high byte when k is odd.
  auto keyByte = [&wide](size_t k) -> uint8_t {
    const uint16_t unit = uint16_t(wide[k / 2]);
    return uint8_t((k % 2) == 0 ? unit : unit >> 8);
  };

  // Key schedule.
  uint8_t s[256];
  for (int k = 0; k < 256; ++k) s[k] = uint8_t(k);
  uint8_t j = 0;
  for (size_t k = 0; k < 256; ++k) {
    j = uint8_t(j + s[k] + keyByte(k % keyLength));
    std::swap(s[k], s[j]);
  }

  // Keystream, XORed over the data in place.
  uint8_t i = 0;
  j = 0;
  for (size_t n = 0; n < length; ++n) {
    i = uint8_t(i + 1);
    j = uint8_t(j + s[i]);
    std::swap(s[i], s[j]);
    data[n] ^= s[uint8_t(s[i] + s[j])];
  }
  return true;
}

}  // namespace engine
