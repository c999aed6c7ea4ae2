/*
 * Encrypts and decrypts texts with the Windows data protection calls, adding the same fixed
 * entropy both ways; an empty text and an empty byte list stand for each other and skip the calls.
 */
#include "secret.h"

#include <windows.h>
#include <wincrypt.h>

#include "kelhelpers/errors.h"
#include "repos/constants.h"

namespace repos {
namespace {

// Ties the encrypted data to this use, so it is no general-purpose blob.
DATA_BLOB Entropy() {
  static const char kContext[] = "Tovemo category password";
  DATA_BLOB blob;
  // Leaves out the terminating zero, so 24 of the array's 25 bytes count; a change to the text or
  // this length makes passwords already stored unreadable.
  blob.cbData = sizeof kContext - 1;
  blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kContext));
  return blob;
}

}  // namespace

std::vector<unsigned char> ProtectSecret(const std::string& secret) {
  if (secret.empty()) return {};
  DATA_BLOB in;
  in.cbData = static_cast<DWORD>(secret.size());
  in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()));
  DATA_BLOB entropy = Entropy();
  DATA_BLOB out = {};
  // With prompts forbidden the call fails instead of opening a window.
  if (!CryptProtectData(&in, L"", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    KEL::ThrowComError(KEL_E_FAIL);
  std::vector<unsigned char> stored(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return stored;
}

std::string UnprotectSecret(const std::vector<unsigned char>& stored) {
  if (stored.empty()) return std::string();
  DATA_BLOB in;
  in.cbData = static_cast<DWORD>(stored.size());
  in.pbData = const_cast<BYTE*>(stored.data());
  DATA_BLOB entropy = Entropy();
  DATA_BLOB out = {};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    KEL::ThrowComError(REPOS_E_SECRET_UNREADABLE);
  std::string secret(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // Wipes the plain text before the memory goes back to the heap; unlike memset, this call is not
  // optimised away.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return secret;
}

std::string UnprotectSecretOrEmpty(const std::vector<unsigned char>& stored) {
  try {
    return UnprotectSecret(stored);
  } catch (const KEL::ComError&) {
    return std::string();
  }
}

}  // namespace repos
