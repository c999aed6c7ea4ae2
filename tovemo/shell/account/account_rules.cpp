/*
 * Checks and reshapes the text typed into the account dialogs, keeping no state between calls. The
 * user-name and password checks stop at the first broken rule and hand back its message, whose
 * length limit is filled in through FormatResource and FormatOne; the e-mail check answers only
 * yes or no. None of the checks trims or cuts its input, so TrimText and CutServiceSuffix have to
 * be applied beforehand where they are wanted.
 */
#include "account_rules.h"

#include <wchar.h>
#include <wctype.h>

#include "skinpak/account_ids.h"
#include "string_helpers.h"
#include "user_name_rule.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

bool IsNameCharacter(wchar_t c) { return IsAsciiLetterOrDigit(c) || c == L'-'; }

}  // namespace

std::wstring TrimText(const std::wstring& text) {
  // `last` is one past the kept text. For a text of white space alone `first` reaches `last`, and
  // the result is empty.
  size_t first = 0, last = text.size();
  while (first < last && iswspace(text[first])) ++first;
  while (last > first && iswspace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool ValidateUserName(const std::wstring& text, std::wstring& message) {
  message.clear();
  if (text.empty()) {
    message = winkit::LoadResourceString(IDS_USER_NAME_EMPTY);
  } else if (text.size() < kMinNameLength) {
    message = FormatResource(IDS_USER_NAME_TOO_SHORT, static_cast<long>(kMinNameLength));
  } else if (text.size() > kMaxNameLength) {
    message = FormatResource(IDS_USER_NAME_TOO_LONG, static_cast<long>(kMaxNameLength));
  } else {
    for (wchar_t c : text) {
      if (!IsNameCharacter(c)) {
        message = winkit::LoadResourceString(IDS_USER_NAME_CHARACTERS);
        return false;
      }
    }
    // The length tests make front() and back() valid, and the loop has left only letters, digits
    // and hyphens, so a failure here means a hyphen: "-anna" gets the message about the first
    // character.
    if (!IsAsciiLetterOrDigit(text.front())) {
      message = winkit::LoadResourceString(IDS_USER_NAME_FIRST);
    } else if (!IsAsciiLetterOrDigit(text.back())) {
      message = winkit::LoadResourceString(IDS_USER_NAME_LAST);
    } else if (HasHostLabelPrefix(text)) {
      message = winkit::LoadResourceString(IDS_USER_NAME_HOST_LABEL);
    } else {
      return true;
    }
  }
  return false;
}

bool ValidatePassword(const std::wstring& text, std::wstring& message) {
  message.clear();
  if (text.empty()) {
    message = winkit::LoadResourceString(IDS_PASSWORD_EMPTY);
  } else if (text.size() < kMinPasswordLength) {
    message = FormatResource(IDS_PASSWORD_TOO_SHORT, static_cast<long>(kMinPasswordLength));
  } else if (text.size() > kMaxPasswordLength) {
    message = FormatResource(IDS_PASSWORD_TOO_LONG, static_cast<long>(kMaxPasswordLength));
  } else {
    return true;
  }
  return false;
}

bool ValidateEmailAddress(const std::wstring& text) {
  // Testing the last character up front also refuses a domain that ends in a dot or a hyphen.
  if (text.empty() || !IsAsciiLetterOrDigit(text.back())) return false;
  size_t at = text.find(L'@');
  if (at == std::wstring::npos || at == 0 || at + 1 == text.size()) return false;
  for (size_t i = 0; i < at; ++i) {
    wchar_t c = text[i];
    if (!IsAsciiLetterOrDigit(c) && c != L'-' && c != L'.' && c != L'_') return false;
  }
  // Counts the characters since the last dot, so that "a@b..c" fails at the second dot with a
  // count of 0. No dot is required: "a@b" passes.
  size_t labelLength = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'.') {
      if (labelLength == 0) return false;
      labelLength = 0;
    } else if (IsNameCharacter(c)) {
      ++labelLength;
    } else {
      return false;
    }
  }
  return labelLength > 0;
}

bool IsSignInName(const std::wstring& name) { return IsSignInUserName(name); }

std::wstring CutServiceSuffix(const std::wstring& name, const std::wstring& domain) {
  std::wstring suffix = L"." + domain;
  // With the domain "net", "anna.net" becomes "anna". The size test keeps the subtraction below
  // from wrapping, and without the test for an empty domain the suffix would be a bare dot and cut
  // a trailing one.
  if (domain.empty() || name.size() < suffix.size()) return name;
  if (_wcsicmp(name.c_str() + (name.size() - suffix.size()), suffix.c_str()) != 0) return name;
  return name.substr(0, name.size() - suffix.size());
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // CompareStringW returns 0 when it fails, so a failed comparison counts as different.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::wstring FormatOne(const std::wstring& format, const std::wstring& argument) {
  std::wstring out;
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    if (c != L'%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    wchar_t next = format[i + 1];
    if (next == L'%') {
      out += L'%';
      // Only the first placeholder is filled, and the argument is not scanned again, so a percent
      // sign in it stays as typed. "%d of %d%%" with 5 gives "5 of %d%".
      ++i;
    } else if (!filled && (next == L's' || next == L'd' || next == L'u')) {
      out += argument;
      filled = true;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring FormatResource(UINT id, const std::wstring& argument) {
  return FormatOne(winkit::LoadResourceString(id), argument);
}

std::wstring FormatResource(UINT id, long number) {
  return FormatOne(winkit::LoadResourceString(id), std::to_wstring(number));
}

void WipeText(std::wstring& text) {
  // SecureZeroMemory is not optimised away as a plain memset may be, and it must run before
  // clear(), which sets the size to 0.
  if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
  text.clear();
}

}  // namespace tovemo
