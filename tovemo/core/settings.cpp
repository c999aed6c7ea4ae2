/*
 * Moves the preferences and the saved account between an ini file and the members of Settings.
 * Load and Save each ask FilePath for the file and mirror each other section by section, so a new
 * setting needs a line in both. Load must succeed once before Save writes anything, since it sets
 * the flag that Save checks. The password passes through the codec in both directions, and loaded
 * names enter the recent list through AddRecentUserName, which trims them, removes duplicates and
 * keeps the limit.
 */
#include "settings.h"

#include <windows.h>

#include <cwctype>
#include <exception>

#include "auto_start.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"
#include "skinpak/resource_ids.h"
#include "user_name_rule.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

constexpr wchar_t kGeneral[] = L"general";
constexpr wchar_t kNetwork[] = L"network";
constexpr wchar_t kHotKey[] = L"hotkey";
constexpr wchar_t kTip[] = L"tip";
constexpr DWORD kStringBuffer = 1024;

bool ReadBool(const std::wstring& file, const wchar_t* section, const wchar_t* key, bool fallback) {
  return GetPrivateProfileIntW(section, key, fallback ? 1 : 0, file.c_str()) != 0;
}

std::wstring ReadString(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t buffer[kStringBuffer] = {};
  DWORD length = GetPrivateProfileStringW(section, key, L"", buffer, kStringBuffer, file.c_str());
  return std::wstring(buffer, length);
}

// A null `value` deletes the key, which Save uses to remove the password and unused name slots.
void WriteString(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  WritePrivateProfileStringW(section, key, value, file.c_str());
}

void WriteBool(const std::wstring& file, const wchar_t* section, const wchar_t* key, bool value) {
  WriteString(file, section, key, value ? L"1" : L"0");
}

void WriteUnsigned(const std::wstring& file, const wchar_t* section, const wchar_t* key, uint32_t value) {
  WriteString(file, section, key, std::to_wstring(value).c_str());
}

std::wstring RecentKey(size_t index) { return L"saved_username_" + std::to_wstring(index); }

std::wstring Trimmed(const std::wstring& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::iswspace(text[first])) ++first;
  while (last > first && std::iswspace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

Settings::Settings() = default;

Settings::Settings(const SavedSecretCodec& codec) : m_codec(codec) {}

// A path given to UseFile wins; otherwise the path is built anew on each call, as
// Tovemo\tovemo.ini under the AppData folder. A std::exception on the way becomes an empty string,
// which Load and Save take as having no file.
std::wstring Settings::FilePath() const {
  if (!m_file.empty()) return m_file;
  try {
    kelcore::InterfacePtr<qvIProperties> directory;
    KEL::ServiceByContract("@core/file/directory_service;1", directory.Receive());
    kelcore::InterfacePtr<qvIFile> file;
    KEL::CheckResult(directory->Get("AppData", qvIFile::kIID, file.ReceiveVoid()));
    if (!file) return std::wstring();
    KEL::LocalWideString folder(L"Tovemo"), leaf(L"tovemo.ini");
    KEL::CheckResult(file->Append(&folder.Get()));
    KEL::CheckResult(file->Append(&leaf.Get()));
    KEL::LocalWideString path;
    KEL::CheckResult(file->GetPath(path.Ptr()));
    if (!path.Data() || !path.Length()) return std::wstring();
    return std::wstring(path.Data(), path.Length());
  } catch (const std::exception&) {
    return std::wstring();
  }
}

bool Settings::Load() {
  std::wstring file = FilePath();
  if (file.empty()) return false;

  m_auto_check_updates = ReadBool(file, kGeneral, L"auto_check_updates", true);
  m_auto_start = ReadBool(file, kGeneral, L"auto_start", false);
  m_auto_sign_in = ReadBool(file, kGeneral, L"auto_sign_in", true);
  m_save_password = ReadBool(file, kGeneral, L"save_password", true);
  m_auto_reconnect = ReadBool(file, kGeneral, L"auto_reconnect", true);
  m_synchronize = ReadBool(file, kGeneral, L"synchronize", false);

  // Cleared before reading, so a second Load keeps no name or password of the first when the file
  // lacks them.
  m_username.clear();
  m_password.clear();
  m_localport = 0;
  m_random_port = true;
  m_recent_user_names.clear();
  std::wstring username = ReadString(file, kNetwork, L"username");
  if (!username.empty()) m_username = username;
  // Depends on save_password having been read above. Deciphering goes into a local string, so
  // m_password stays empty when the codec reports failure.
  if (m_save_password) {
    std::wstring text = ReadString(file, kNetwork, L"password");
    if (!text.empty()) {
      std::wstring password;
      if (m_codec.DecryptPassword(text, password) == 0) m_password.swap(password);
    }
  }
  m_localport = static_cast<uint16_t>(GetPrivateProfileIntW(kNetwork, L"localport", 0, file.c_str()));
  m_random_port = ReadBool(file, kNetwork, L"random_port", true);
  UINT count = GetPrivateProfileIntW(kNetwork, L"saved_username_count", 0, file.c_str());
  if (count > kMaxRecentUserNames) count = kMaxRecentUserNames;
  // Appending at the back keeps the file's order; of two names that differ only in case, the later
  // one stays.
  for (UINT i = 0; i < count; ++i) {
    std::wstring name = ReadString(file, kNetwork, RecentKey(i).c_str());
    if (!name.empty()) AddRecentUserName(name, false);
  }

  m_activate_app = GetPrivateProfileIntW(kHotKey, L"activate_app", 0, file.c_str());

  m_minimize = ReadBool(file, kTip, L"minimize", true);
  m_webaddr = ReadBool(file, kTip, L"webaddr", true);
  // Set even when the file does not exist yet, so that a first Save can create it.
  m_loaded = true;
  return true;
}

bool Settings::Save() {
  if (!m_loaded) return false;
  std::wstring file = FilePath();
  if (file.empty()) return false;
  // Must come before the first write, which would otherwise create the file itself.
  EnsureUnicodeFile(file);

  WriteBool(file, kGeneral, L"auto_check_updates", m_auto_check_updates);
  // The shortcut check decides, not the member: a value loaded or assigned earlier is replaced
  // here before it is written.
  m_auto_start = AutoStartShortcutExists();
  WriteBool(file, kGeneral, L"auto_start", m_auto_start);
  WriteBool(file, kGeneral, L"auto_sign_in", m_auto_sign_in);
  WriteBool(file, kGeneral, L"save_password", m_save_password);
  WriteBool(file, kGeneral, L"auto_reconnect", m_auto_reconnect);
  WriteBool(file, kGeneral, L"synchronize", m_synchronize);

  WriteString(file, kNetwork, L"username", m_username.c_str());
  // Three outcomes: the key is deleted when saving is off or encryption fails, replaced when
  // encryption succeeds, and left alone when the codec has no password key.
  if (!m_save_password) {
    WriteString(file, kNetwork, L"password", nullptr);
  } else if (m_codec.CanSavePasswords()) {
    std::wstring text;
    if (m_codec.EncryptPassword(m_password, text) == 0) {
      WriteString(file, kNetwork, L"password", text.c_str());
    } else {
      WriteString(file, kNetwork, L"password", nullptr);
    }
  }
  WriteUnsigned(file, kNetwork, L"localport", m_localport);
  WriteBool(file, kNetwork, L"random_port", m_random_port);
  size_t count = m_recent_user_names.size() < kMaxRecentUserNames ? m_recent_user_names.size() : kMaxRecentUserNames;
  WriteUnsigned(file, kNetwork, L"saved_username_count", static_cast<uint32_t>(count));
  // Goes through all ten slots, not just the used ones: with three names, slots 0 to 2 are written
  // and 3 to 9 deleted, so no dropped name stays behind in the file.
  for (size_t i = 0; i < kMaxRecentUserNames; ++i) {
    WriteString(file, kNetwork, RecentKey(i).c_str(), i < count ? m_recent_user_names[i].c_str() : nullptr);
  }

  WriteUnsigned(file, kHotKey, L"activate_app", m_activate_app);

  WriteBool(file, kTip, L"minimize", m_minimize);
  WriteBool(file, kTip, L"webaddr", m_webaddr);
  return true;
}

void Settings::EnsureUnicodeFile(const std::wstring& path) const {
  // The private-profile functions keep a file in the encoding they find; a
  // new file would be ANSI and lose every name outside its code page.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW fails when the file exists, so existing settings are not truncated and the mark
  // goes only into a new, empty file.
  if (file == INVALID_HANDLE_VALUE) return;
  static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file, kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
  CloseHandle(file);
}

void Settings::AddRecentUserName(const std::wstring& name, bool atFront) {
  // This copy is made before the list changes, so `name` may refer to an entry of the list itself.
  std::wstring trimmed = Trimmed(name);
  if (trimmed.empty()) return;
  for (auto it = m_recent_user_names.begin(); it != m_recent_user_names.end(); ++it) {
    if (_wcsicoll(it->c_str(), trimmed.c_str()) == 0) {
      // Erasing invalidates `it`, so the loop has to stop here. The new spelling replaces the old
      // one: adding "bob" at the front of Ann, Bob gives bob, Ann.
      m_recent_user_names.erase(it);
      break;
    }
  }
  if (atFront) {
    m_recent_user_names.insert(m_recent_user_names.begin(), trimmed);
    if (m_recent_user_names.size() > kMaxRecentUserNames) m_recent_user_names.pop_back();
  } else {
    m_recent_user_names.push_back(trimmed);
    if (m_recent_user_names.size() > kMaxRecentUserNames) m_recent_user_names.erase(m_recent_user_names.begin());
  }
}

std::wstring Settings::PasswordSavingProblem() const {
  if (CanSavePassword()) return std::wstring();
  return winkit::LoadResourceString(IDS_PASSWORD_SAVING_DISABLED);
}

std::wstring Settings::LinkUserName() const { return IsSignInUserName(m_username) ? m_username : std::wstring(); }

}  // namespace tovemo
