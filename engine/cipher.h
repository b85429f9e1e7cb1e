// The archive's stream cipher: RC4 keyed with the first L bytes of the
// password's UTF-16LE form, L being its length in UTF-16 code units (8..256).
#pragma once

#include <cstdint>
#include <string>

#include "engine/format.h"
#include "platform/exception.h"

namespace engine {

class ECipher : public zorbex::Exception {
 public:
  ECipher(int errorCode, std::string message)
      : zorbex::Exception("ECipher", std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

// The cipher's key takes 8 to 256 UTF-16 code units of the password.
constexpr size_t kMinimumKeyLength = 8, kMaximumKeyLength = 256;
// Raises ECipher 99 (> 256 code units) or 100 (< 8 code units) for a
// password the cipher cannot take as its key.
void CheckCipherKey(const std::string& password);

// cipherType 0: no change, true.  1: RC4 (direction 0 encrypt, 1 decrypt,
// the same transformation).  Other directions: false, data untouched.
// password: UTF-8 (the ANSI code page).  Raises ECipher 99 (> 256 code units)
// or 100 (< 8 code units).
bool ApplyCipher(uint8_t cipherType, uint8_t direction, uint8_t* data, size_t length, const std::string& password);
inline bool ApplyCipher(uint8_t cipherType, uint8_t direction, TArrayOfByte& data, const std::string& password) {
  return ApplyCipher(cipherType, direction, data.data(), data.size(), password);
}

}  // namespace engine
