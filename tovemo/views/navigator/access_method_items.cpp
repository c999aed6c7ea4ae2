/*
 * Translates between access methods and menu commands, marks the menu items to match a category,
 * and changes a category's method. PrepareAccessMethodItems reads the category and passes what it
 * found to MarkAccessMethodItems; SetCategoryAccessMethod later carries out the chosen command.
 * Both ask HasPassword, so the "..." on the password item and the actual prompt follow the same
 * test. Passwords travel in SecretText containers, which are zeroed when they go out of scope.
 */
#include "access_method_items.h"

#include <exception>

#include "dialog_messages.h"
#include "kelhelpers/errors.h"
#include "repos/constants.h"
#include "string_helpers.h"

namespace tovemo {
namespace {

constexpr size_t kTextBuffer = 1024;
// Leaves room for "..." and the terminator: the longest accepted text, 1019 characters, grows to
// 1022 and takes 1023 of the 1024 places.
constexpr size_t kTextLimit = 1020;

// Zeroes a container's text before it is freed: it may hold a password.
class SecretText {
 public:
  SecretText() { KEL_StringAlloc(&m_text, "", 0, 0); }
  ~SecretText() {
    char* data = nullptr;
    uint32 length = KEL_StringGetData(&m_text, KEL_StringGetLength(&m_text), &data);
    if (data && length) SecureZeroMemory(data, length);
    KEL_StringFree(&m_text);
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  qvStringContainer& Get() { return m_text; }
  bool Empty() const { return KEL_StringGetLength(&m_text) == 0; }

 private:
  qvStringContainer m_text;
};

// Reads the password itself and keeps just whether it is empty; the container is zeroed on return.
bool HasPassword(repos::ICategory* category) {
  SecretText password;
  ReadCategoryPassword(category, password.Get());
  return !password.Empty();
}

void AppendEllipsis(HMENU menu, UINT command) {
  wchar_t text[kTextBuffer] = {};
  MENUITEMINFOW item = {};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_STRING;
  item.dwTypeData = text;
  item.cch = kTextBuffer;
  if (!GetMenuItemInfoW(menu, command, FALSE, &item)) return;
  size_t length = wcslen(text);
  if (length >= kTextLimit) return;
  wcscat(text, L"...");
  item.dwTypeData = text;
  SetMenuItemInfoW(menu, command, FALSE, &item);
}

// A password into a container as UTF-8, with no copy left behind.
void PutSecret(qvStringContainer& out, const std::wstring& text) {
  if (text.empty()) {
    KEL::CheckResult(KEL_StringSetData(&out, "", 0));
    return;
  }
  // The length is passed explicitly, so the size counts no terminator: "é1" gives 3 bytes. An
  // empty text was handled above because the conversion fails for length 0.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) KEL::ThrowComError(KEL_E_FAIL);
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], size, nullptr, nullptr);
  qvresult rv = KEL_StringSetData(&out, bytes.data(), uint32(bytes.size()));
  // Wiped before the result is checked, since the check may throw.
  SecureZeroMemory(&bytes[0], bytes.size());
  KEL::CheckResult(rv);
}

}  // namespace

UINT AccessMethodCommand(uint32 method) {
  switch (method) {
    case repos::kAuthorizePublic: return kAccessPublicCommand;
    case repos::kAuthorizePassword: return kAccessPasswordCommand;
    case repos::kAuthorizeRequest: return kAccessRequestCommand;
    case repos::kAuthorizePrivate: return kAccessPrivateCommand;
    default: return 0;
  }
}

// The inverse of AccessMethodCommand; a new method has to be added to both switches.
uint32 AccessMethodOfCommand(UINT command) {
  switch (command) {
    case kAccessPublicCommand: return repos::kAuthorizePublic;
    case kAccessPasswordCommand: return repos::kAuthorizePassword;
    case kAccessRequestCommand: return repos::kAuthorizeRequest;
    case kAccessPrivateCommand: return repos::kAuthorizePrivate;
    default: return 0;
  }
}

// Meant for a freshly loaded menu: a second call on the same one would append "..." again. The
// range calls rely on the four command ids being consecutive, with public the lowest and private
// the highest.
void MarkAccessMethodItems(HMENU menu, uint32 method, bool hasPassword) {
  UINT checked = AccessMethodCommand(method);
  if (checked) {
    CheckMenuRadioItem(menu, kAccessPublicCommand, kAccessPrivateCommand, checked, MF_BYCOMMAND);
  } else {
    for (UINT command = kAccessPublicCommand; command <= kAccessPrivateCommand; ++command) {
      CheckMenuItem(menu, command, MF_BYCOMMAND | MF_UNCHECKED);
    }
  }
  if (method != repos::kAuthorizePassword && !hasPassword) AppendEllipsis(menu, kAccessPasswordCommand);
}

void PrepareAccessMethodItems(HMENU menu, repos::ICategory* category) {
  try {
    if (!category) KEL::ThrowComError(KEL_E_POINTER);
    uint32 method = 0;
    KEL::CheckResult(category->GetAuthorizeMethod(&method));
    // With password access already set, the password is not read at all.
    bool hasPassword = method == repos::kAuthorizePassword || HasPassword(category);
    MarkAccessMethodItems(menu, method, hasPassword);
  } catch (const std::exception&) {
    // A null category also ends up here, through the throw above, so callers can pass the result
    // of a failed lookup.
    for (UINT command = kAccessPublicCommand; command <= kAccessPrivateCommand; ++command) {
      EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
    }
  }
}

bool SetCategoryAccessMethod(repos::ICategory* category, uint32 method, const PasswordPrompt& prompt) {
  if (!category) KEL::ThrowComError(KEL_E_POINTER);
  // A category that already has a password switches back to password access without a prompt.
  if (method == repos::kAuthorizePassword && !HasPassword(category)) {
    std::wstring password, hint;
    {
      qvStringContainer text;
      KEL_StringAlloc(&text, "", 0, 0);
      qvresult rv = category->GetPasswordHint(&text);
      if (KEL_SUCCEEDED(rv)) KelStringToCString(hint, text);
      KEL_StringFree(&text);
      KEL::CheckResult(rv);
    }
    // An empty prompt function counts as declined.
    bool confirmed = prompt && prompt(password, hint);
    if (!confirmed || password.empty()) {
      WipeString(password);
      return false;
    }
    SecretText secret;
    qvStringContainer hintText;
    KEL_StringAlloc(&hintText, "", 0, 0);
    try {
      PutSecret(secret.Get(), password);
      WipeString(password);
      CStringToKelString(hintText, hint);
      // Commit comes after all three setters have succeeded; a failure in one of them throws past
      // it.
      KEL::CheckResult(category->SetAuthorizeMethod(method));
      KEL::CheckResult(category->SetPassword(&secret.Get()));
      KEL::CheckResult(category->SetPasswordHint(&hintText));
    } catch (...) {
      WipeString(password);
      KEL_StringFree(&hintText);
      throw;
    }
    KEL_StringFree(&hintText);
  } else {
    KEL::CheckResult(category->SetAuthorizeMethod(method));
  }
  KEL::CheckResult(category->Commit());
  return true;
}

}  // namespace tovemo
