#include "user_name_rule.h"

#include "string_helpers.h"

namespace tovemo {

bool IsSignInUserName(const std::wstring& name) {
  if (name.size() < 5 || name.size() > 24) return false;
  for (wchar_t c : name) {
    if (!IsAsciiLetterOrDigit(c) && c != L'-') return false;
  }
  return IsAsciiLetterOrDigit(name.front()) && IsAsciiLetterOrDigit(name.back());
}

}  // namespace tovemo
