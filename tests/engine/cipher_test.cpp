// The stream cipher: RC4 keyed with the leading bytes of the password's
// UTF-16LE form.
#include "engine/cipher.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

using engine::ApplyCipher;
using engine::ECipher;
using engine::TArrayOfByte;

TArrayOfByte Zeros(size_t n) { return TArrayOfByte(n, 0); }

TArrayOfByte Hex(const char* text) {
  TArrayOfByte out;
  for (const char* p = text; p[0] && p[1]; p += 2) out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

TArrayOfByte Encrypt(const std::string& password, TArrayOfByte data) {
  EXPECT_TRUE(ApplyCipher(1, 0, data, password));
  return data;
}

// A password whose derived key is the given byte string: the first half of
// its code units spell the key in little-endian pairs, the rest is filler
// that never reaches the key.
std::string PasswordForKey(const TArrayOfByte& key) {
  std::u16string units;
  for (size_t k = 0; k + 1 < key.size(); k += 2) units += char16_t(key[k] | (key[k + 1] << 8));
  if (key.size() % 2) units += char16_t(key.back());
  while (units.size() < key.size()) units += u'x';
  return platform::Utf16ToUtf8(units);
}

// Keystreams of standard RC4 for the keys 01 02 ... 08 and 01 02 ... 10.
TEST(Cipher, KnownAnswerKeystreams) {
  struct Case {
    TArrayOfByte key;
    const char* keystream;
  };
  const Case cases[] = {
      {Hex("0102030405060708"), "97ab8a1bf0afb96132f2f67258da15a8"},
      {Hex("0102030405060708090a0b0c0d0e0f10"), "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const Case& c : cases) {
    const std::string password = PasswordForKey(c.key);
    ASSERT_EQ(c.key.size(), platform::Utf16Length(password));
    EXPECT_EQ(Hex(c.keystream), Encrypt(password, Zeros(16)));
  }
  // The ASCII password "abcdefghi" makes the key a 0 b 0 c 0 d 0 e.
  EXPECT_EQ(Hex("60e2701ad3fe2361"), Encrypt("abcdefghi", Zeros(8)));
}

TEST(Cipher, RoundTripAndEveryCallStartsAfresh) {
  TArrayOfByte plain;
  for (int k = 0; k < 5000; ++k) plain.push_back(uint8_t(k * 7 + 3));
  const std::string password = "correct horse battery";
  TArrayOfByte data = plain;
  ASSERT_TRUE(ApplyCipher(1, 0, data, password));
  EXPECT_NE(plain, data);
  const TArrayOfByte once = data;
  ASSERT_TRUE(ApplyCipher(1, 1, data, password));
  EXPECT_EQ(plain, data);
  // Encrypting twice restores as well, and the same input always gives the
  // same output (the keystream restarts on every call).
  EXPECT_EQ(once, Encrypt(password, plain));
  EXPECT_EQ(plain, Encrypt(password, once));
}

TEST(Cipher, OnlyTheFirstHalfOfThePasswordMakesTheKey) {
  const TArrayOfByte plain(64, 0x5A);
  EXPECT_EQ(Encrypt("abcdefgh", plain), Encrypt("abcdWXYZ", plain));
  EXPECT_NE(Encrypt("abcdefgh", plain), Encrypt("abcEefgh", plain));
  // A ninth character adds a key byte holding the fifth character.
  EXPECT_EQ(Encrypt("abcdefghi", plain), Encrypt("abcdeXYZW", plain));
  EXPECT_NE(Encrypt("abcdefghi", plain), Encrypt("abcdefgh", plain));
  EXPECT_NE(Encrypt("abcdefghi", plain), Encrypt("abcdXfghi", plain));
}

TEST(Cipher, KeyLengthIsCountedInUtf16CodeUnits) {
  struct Case {
    std::string password;
    int error;  // 0: accepted
  };
  const std::string umlaut = "\xC3\xA4";         // one code unit, two bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // two code units, four bytes
  const Case cases[] = {
      {std::string(7, 'p'), 100},
      {std::string(8, 'p'), 0},
      {std::string(256, 'p'), 0},
      {std::string(257, 'p'), 99},
      {"", 100},
      {umlaut + umlaut + umlaut + umlaut + umlaut + umlaut + umlaut, 100},  // 14 bytes, 7 units
      {emoji + emoji + emoji + emoji, 0},                                   // 8 units
  };
  for (const Case& c : cases) {
    TArrayOfByte data(10, 1);
    if (c.error == 0) {
      EXPECT_TRUE(ApplyCipher(1, 0, data, c.password)) << c.password.size();
      continue;
    }
    try {
      ApplyCipher(1, 0, data, c.password);
      ADD_FAILURE() << "no error for " << c.password.size() << " bytes";
    } catch (const ECipher& e) {
      EXPECT_EQ(c.error, e.ErrorCode());
      EXPECT_EQ("ECipher", e.ClassName());
      EXPECT_EQ(c.error == 99 ? "ERROR: Maximum RC4 key length is 256 B (in this modification)."
                              : "ERROR: Minimum RC4 key length is 8 B (in this modification).",
                e.Message());
      EXPECT_EQ(TArrayOfByte(10, 1), data);
    }
  }
}

TEST(Cipher, PassThroughCases) {
  const TArrayOfByte plain = {1, 2, 3, 4, 5};
  TArrayOfByte data = plain;
  // No encryption: untouched whatever the password.
  EXPECT_TRUE(ApplyCipher(0, 0, data, ""));
  EXPECT_TRUE(ApplyCipher(0, 1, data, std::string(300, 'x')));
  EXPECT_EQ(plain, data);
  // An unknown direction changes nothing and is not an error of the key.
  EXPECT_FALSE(ApplyCipher(1, 2, data, "abcdefgh"));
  EXPECT_FALSE(ApplyCipher(1, 255, data, "short"));
  EXPECT_EQ(plain, data);
  // Empty data stay empty.
  TArrayOfByte empty;
  EXPECT_TRUE(ApplyCipher(1, 0, empty, "abcdefgh"));
  EXPECT_TRUE(empty.empty());
}

}  // namespace
