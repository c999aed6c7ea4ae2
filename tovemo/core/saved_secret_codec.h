// Keeps secrets of the program unreadable at rest: the saved password of the
// settings file and the daily sign-up record. AES-192 in CFB mode (128-bit
// feedback, zero initialisation vector, no padding), stored as upper-case
// hexadecimal text; the password codec also swaps adjacent bytes and works
// on UTF-8. Stateless apart from its keys: each call builds its own cipher.
//
// Every routine answers 0 or -1 and never throws, except for memory
// exhaustion and a length too large for the hex text (E_FAIL, KEL::ComError).
#pragma once

#include <stddef.h>

#include <string>

#include "kelcore.h"
#include "secret_keys.h"

namespace tovemo {

class SavedSecretCodec {
 public:
  // A password that deciphers to a length outside these bounds (in UTF-16
  // units) was written with another key or is damaged.
  static constexpr size_t kMinPasswordLength = 5;
  static constexpr size_t kMaxPasswordLength = 24;

  // Keys from the service settings file beside the program.
  SavedSecretCodec();
  explicit SavedSecretCodec(const SecretKeys& keys) : m_keys(keys) {}

  // Whether the password key is there; without it passwords cannot be saved.
  bool CanSavePasswords() const { return m_keys.HasPasswordKey(); }
  bool CanKeepRecords() const { return m_keys.HasRecordKey(); }

  int EncryptPassword(const std::wstring& password, std::wstring& text) const;
  // -1 (password empty) for a damaged text, a missing key, or bytes that are
  // not valid UTF-8 of an allowed password length: a wrong key.
  int DecryptPassword(const std::wstring& text, std::wstring& password) const;
  // `text` is a container of the caller's (initialised); it is replaced.
  int EncryptRecord(uint32 length, const void* bytes, qvStringContainer& text) const;
  // On success `capacity` becomes the decoded length; on failure `bytes` and
  // `capacity` are untouched.
  int DecryptRecord(const qvStringContainer& text, void* bytes, uint32& capacity) const;

  // In place; -1 for a null key or when the cipher fails.
  static int EncryptWithKey(const unsigned char* key, unsigned char* buffer, size_t length);
  static int DecryptWithKey(const unsigned char* key, unsigned char* buffer, size_t length);

  // 1 on success, 0 for a null argument, a buffer too small or (decoding) a
  // character that is no hex digit. `size` is the buffer's capacity on the
  // way in (characters with the terminating zero, or bytes) and the text
  // length or byte count on the way out.
  static int HexEncode(const unsigned char* bytes, size_t length, char* out, size_t& size);
  static int HexDecode(const char* text, size_t length, unsigned char* out, size_t& size);

  // Exchanges bytes 0 and 1, 2 and 3, ...; an odd last byte stays. Its own inverse.
  static void SwapAdjacentBytes(unsigned char* bytes, size_t length);

 private:
  SecretKeys m_keys;
};

}  // namespace tovemo
