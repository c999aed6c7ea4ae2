// The two 24-byte keys of the saved-secret codec. They are settings, not
// part of any binary: section [secrets] of the service settings file beside
// the program ("tovemo-service.ini"), keys "password_key" and "record_key",
// each 48 hexadecimal digits. A key that is missing or malformed is absent;
// the codec then refuses the work that needs it.
#pragma once

#include <string>

namespace tovemo {

class SecretKeys {
 public:
  static constexpr size_t kKeySize = 24;

  // No keys.
  SecretKeys() = default;
  SecretKeys(const SecretKeys&) = default;
  SecretKeys& operator=(const SecretKeys&) = default;
  ~SecretKeys();

  // The keys of the settings file at `path`.
  static SecretKeys FromFile(const std::wstring& path);
  // The keys of "tovemo-service.ini" in the program's own folder.
  static SecretKeys FromProgramFolder();
  // The full path of that file; empty when the program path cannot be had.
  static std::wstring ProgramFolderFile();

  // 48 hexadecimal digits (either case, blanks around them allowed) into
  // `key`; false for anything else, `key` then unchanged.
  static bool ParseKey(const std::wstring& text, unsigned char (&key)[kKeySize]);

  bool HasPasswordKey() const { return m_hasPasswordKey; }
  bool HasRecordKey() const { return m_hasRecordKey; }
  // Null when absent.
  const unsigned char* PasswordKey() const { return m_hasPasswordKey ? m_passwordKey : nullptr; }
  const unsigned char* RecordKey() const { return m_hasRecordKey ? m_recordKey : nullptr; }

 private:
  bool m_hasPasswordKey = false;
  bool m_hasRecordKey = false;
  unsigned char m_passwordKey[kKeySize] = {};
  unsigned char m_recordKey[kKeySize] = {};
};

}  // namespace tovemo
