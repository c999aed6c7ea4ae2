/*
 * Checks user names by length, characters, both ends and prefix; testing the length first keeps
 * front and back off an empty string.
 */
#include "user_name_rule.h"

#include "string_helpers.h"

namespace tovemo {

bool IsSignInUserName(const std::wstring& name) {
  if (name.size() < 5 || name.size() > 24) return false;
  for (wchar_t c : name) {
    if (!IsAsciiLetterOrDigit(c) && c != L'-') return false;
  }
  return IsAsciiLetterOrDigit(name.front()) && IsAsciiLetterOrDigit(name.back()) && !HasHostLabelPrefix(name);
}

bool HasHostLabelPrefix(const std::wstring& name) {
  // Or-ing 0x20 folds case: X, 0x58, becomes x, 0x78.
  return name.size() >= 4 && (name[0] | 0x20) == L'x' && (name[1] | 0x20) == L'n' && name[2] == L'-' &&
         name[3] == L'-';
}

}  // namespace tovemo
