/*
 * Turns passwords and binary records into hex text enciphered with AES in CFB mode, and back. A
 * password goes through UTF-8, encryption, a swap of neighbouring bytes and hex; decryption undoes
 * these steps in reverse order. Records use a key of their own and skip the UTF-8 and swap steps.
 * CFB keeps the length, so n bytes always give 2n digits. The hex helpers return 1 for success and
 * 0 for failure, while the cipher, password and record methods return 0 for success and -1 for
 * failure, and some failures are thrown.
 */
#include "saved_secret_codec.h"

#include <windows.h>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <exception>
#include <vector>

#include "kelhelpers/errors.h"

namespace tovemo {
namespace {

// Encoding writes capitals; HexValue reads both cases.
constexpr char kDigits[] = "0123456789ABCDEF";

// Bytes wiped when they go: they hold a password or its cipher text.
class SecretBytes {
 public:
  explicit SecretBytes(size_t length) : m_bytes(length) {}
  ~SecretBytes() {
    // SecureZeroMemory is used because the compiler may drop a plain memset on memory about to be
    // freed.
    if (!m_bytes.empty()) SecureZeroMemory(m_bytes.data(), m_bytes.size());
  }
  // Not copyable, so there is one buffer to wipe.
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  unsigned char* Data() { return m_bytes.data(); }
  char* Chars() { return reinterpret_cast<char*>(m_bytes.data()); }
  size_t Size() const { return m_bytes.size(); }

 private:
  // Sized once in the constructor: a vector that grew would free its old block unwiped.
  std::vector<unsigned char> m_bytes;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters of a hex text with its terminating zero; E_FAIL when that
// does not fit in 32 bits.
size_t HexBufferSize(size_t length) {
  // The largest length let through is 2147483647, which gives 4294967295, the last 32-bit value.
  if (static_cast<unsigned long long>(length) > (0xFFFFFFFFull - 1) / 2) KEL::ThrowComError(KEL_E_FAIL);
  return 2 * length + 1;
}

// Works in place on a buffer of any length, without padding. An empty buffer succeeds, even when
// null; a null key fails. Running out of memory is passed on to the caller, while other standard
// exceptions become -1.
template <class Cipher>
int Apply(const unsigned char* key, unsigned char* buffer, size_t length) {
  if (!key || (!buffer && length)) return -1;
  try {
    const unsigned char iv[CryptoPP::AES::BLOCKSIZE] = {};
    Cipher cipher(key, SecretKeys::kKeySize, iv);
    if (length) cipher.ProcessData(buffer, buffer, length);
    return 0;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

SavedSecretCodec::SavedSecretCodec() : m_keys(SecretKeys::FromProgramFolder()) {}

int SavedSecretCodec::EncryptWithKey(const unsigned char* key, unsigned char* buffer, size_t length) {
  return Apply<CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption>(key, buffer, length);
}

int SavedSecretCodec::DecryptWithKey(const unsigned char* key, unsigned char* buffer, size_t length) {
  return Apply<CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption>(key, buffer, length);
}

// On entry `size` is the room in `out`, terminating zero included; on success it becomes the digit
// count without the zero. Example: 3 bytes need a size of at least 7, and 6 comes back. On failure
// it is unchanged.
int SavedSecretCodec::HexEncode(const unsigned char* bytes, size_t length, char* out, size_t& size) {
  if ((!bytes && length) || !out) return 0;
  if (size < HexBufferSize(length)) return 0;
  for (size_t i = 0; i < length; ++i) {
    // High half first: 0xAF becomes "AF".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  out[2 * length] = '\0';
  size = 2 * length;
  return 1;
}

int SavedSecretCodec::HexDecode(const char* text, size_t length, unsigned char* out, size_t& size) {
  if ((!text && length) || (!out && length)) return 0;
  if (length % 2 || size < length / 2) return 0;
  // All digits are checked before the first write, so a bad text leaves `out` and `size`
  // untouched.
  for (size_t i = 0; i < length; ++i) {
    if (HexValue(text[i]) < 0) return 0;
  }
  for (size_t i = 0; i < length / 2; ++i) {
    out[i] = static_cast<unsigned char>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  }
  size = length / 2;
  return 1;
}

// Its own inverse, so both directions use it. With an odd length the last byte stays in place: 1 2
// 3 4 5 becomes 2 1 4 3 5.
void SavedSecretCodec::SwapAdjacentBytes(unsigned char* bytes, size_t length) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    unsigned char first = bytes[i];
    bytes[i] = bytes[i + 1];
    bytes[i + 1] = first;
  }
}

int SavedSecretCodec::EncryptPassword(const std::wstring& password, std::wstring& text) const {
  text.clear();
  if (password.empty()) return 0;
  // This first call only measures. Text that is not valid UTF-16, such as half a surrogate pair,
  // gives 0 and is refused.
  int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, password.data(),
                                   static_cast<int>(password.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return -1;
  SecretBytes bytes(static_cast<size_t>(length));
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, password.data(), static_cast<int>(password.size()),
                      bytes.Chars(), length, nullptr, nullptr);
  if (EncryptWithKey(m_keys.PasswordKey(), bytes.Data(), bytes.Size()) != 0) return -1;
  SwapAdjacentBytes(bytes.Data(), bytes.Size());
  // Starts as the buffer size and comes back from HexEncode without the zero: "abc" gives 7, then
  // 6.
  size_t size = HexBufferSize(bytes.Size());
  std::vector<char> hex(size);
  if (!HexEncode(bytes.Data(), bytes.Size(), hex.data(), size)) return -1;
  text.assign(hex.begin(), hex.begin() + static_cast<ptrdiff_t>(size));
  return 0;
}

int SavedSecretCodec::DecryptPassword(const std::wstring& text, std::wstring& password) const {
  password.clear();
  if (text.empty()) return 0;
  if (text.size() % 2) return -1;
  std::string narrow(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before narrowing, which could turn a foreign character into a valid digit: 0x0141
    // would be cut to 0x41, an "A".
    if (text[i] > 0x7F) return -1;
    narrow[i] = static_cast<char>(text[i]);
  }
  SecretBytes bytes(text.size() / 2);
  size_t size = bytes.Size();
  if (!HexDecode(narrow.data(), narrow.size(), bytes.Data(), size)) return -1;
  // The swap came after encryption, so it has to be undone before decryption.
  SwapAdjacentBytes(bytes.Data(), bytes.Size());
  if (DecryptWithKey(m_keys.PasswordKey(), bytes.Data(), bytes.Size()) != 0) return -1;
  // Bytes deciphered with another key are noise: refuse what is not a password.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.Chars(), static_cast<int>(bytes.Size()),
                                   nullptr, 0);
  // The limits count UTF-16 units, not UTF-8 bytes.
  if (length < static_cast<int>(kMinPasswordLength) || length > static_cast<int>(kMaxPasswordLength)) return -1;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.Chars(), static_cast<int>(bytes.Size()), &wide[0],
                      length);
  if (wide.find(L'\0') != std::wstring::npos) {
    // `wide` is an ordinary string that does not wipe itself.
    SecureZeroMemory(&wide[0], wide.size() * sizeof(wchar_t));
    return -1;
  }
  password.swap(wide);
  return 0;
}

int SavedSecretCodec::EncryptRecord(uint32 length, const void* bytes, qvStringContainer& text) const {
  if (!bytes && length) return -1;
  SecretBytes copy(length);
  // The cipher works in place, so it gets a copy and the caller's bytes stay as they were.
  if (length) memcpy(copy.Data(), bytes, length);
  if (EncryptWithKey(m_keys.RecordKey(), copy.Data(), copy.Size()) != 0) return -1;
  size_t size = HexBufferSize(copy.Size());
  std::vector<char> hex(size);
  if (!HexEncode(copy.Data(), copy.Size(), hex.data(), size)) return -1;
  qvresult rv = KEL_StringSetData(&text, hex.data(), static_cast<uint32>(size));
  // A string that cannot be stored is thrown, not returned as -1.
  if (KEL_FAILED(rv)) KEL::ThrowComError(rv);
  return 0;
}

// On entry `capacity` is the room in `bytes`, on success the number of bytes written: 8 digits
// with a capacity of 16 give 4. After -1 both are unchanged.
int SavedSecretCodec::DecryptRecord(const qvStringContainer& text, void* bytes, uint32& capacity) const {
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(&text, &data, nullptr);
  if (length == 0) {
    capacity = 0;
    return 0;
  }
  SecretBytes decoded(length / 2);
  size_t size = decoded.Size();
  if (!HexDecode(data, length, decoded.Data(), size)) return -1;
  // The size is known from the hex alone, so a buffer that is too small is refused before anything
  // is deciphered.
  if (size > capacity || !bytes) return -1;
  if (DecryptWithKey(m_keys.RecordKey(), decoded.Data(), size) != 0) return -1;
  memcpy(bytes, decoded.Data(), size);
  capacity = static_cast<uint32>(size);
  return 0;
}

}  // namespace tovemo
