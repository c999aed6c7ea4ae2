#include "status_texts.h"

#include "account_rules.h"
#include "winkit/window.h"

namespace tovemo {

namespace {

struct SignInTexts {
  long code;
  unsigned text;
  unsigned line;
};

constexpr SignInTexts kSignInTexts[] = {
    {2, 42402, 42401}, {3, 42404, 42403}, {4, 42406, 42405},
    {5, 42408, 42407}, {6, 42410, 42409}, {7, 42414, 42413}, {99, 42412, 42411},
};

const SignInTexts* FindSignIn(long code) {
  for (const SignInTexts& entry : kSignInTexts) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

bool Loaded(unsigned id, std::wstring& out) {
  out = winkit::LoadResourceString(id);
  return true;
}

}  // namespace

bool GetSignInStatusText(long code, std::wstring& out) {
  out.clear();
  const SignInTexts* entry = FindSignIn(code);
  return entry && Loaded(entry->text, out);
}

bool GetSignInStatusLine(long code, std::wstring& out) {
  out.clear();
  const SignInTexts* entry = FindSignIn(code);
  return entry && Loaded(entry->line, out);
}

bool GetOperationStatusText(long code, const std::wstring& userName, std::wstring& out) {
  out.clear();
  switch (code) {
    case 1:
      return Loaded(42115, out);
    case 2:
      return Loaded(42116, out);
    case 3:
      return Loaded(42120, out);
    case 4:
      if (userName.empty()) return Loaded(42118, out);
      out = FormatResource(42117, userName);
      return true;
    case 5:
      return Loaded(42119, out);
    case 6:
      return Loaded(42121, out);
    default:
      return false;
  }
}

}  // namespace tovemo
