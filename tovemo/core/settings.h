// The user's preferences and saved account: the private-profile file
// "tovemo.ini" in the profile folder "Tovemo" of the user's application-data
// folder. A plain record, used on the user-interface thread only.
//
// The file is created as UTF-16 with a byte-order mark, so that names
// outside the ANSI code page survive. A record that was never loaded is
// never saved: a start-up that fails early leaves the user's file alone.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "saved_secret_codec.h"

namespace tovemo {

class Settings {
 public:
  static constexpr size_t kMaxRecentUserNames = 10;

  // The defaults, with the codec keys of the program folder.
  Settings();
  explicit Settings(const SavedSecretCodec& codec);

  // False when the file path cannot be built (nothing changes then); else
  // reads every key (a missing file or key gives its default) and true.
  bool Load();
  // False when the path cannot be built or the record was never loaded;
  // else writes every key and true.
  bool Save();
  bool IsLoaded() const { return m_loaded; }

  // Trims `name`; nothing for an empty result. Removes the entry equal to it
  // ignoring case, inserts it at the front or the back and drops a name from
  // the other end beyond the limit.
  void AddRecentUserName(const std::wstring& name, bool atFront);
  const std::vector<std::wstring>& RecentUserNames() const { return m_recent_user_names; }
  void ClearRecentUserNames() { m_recent_user_names.clear(); }

  // False when the codec has no password key: the password is then neither
  // read nor written (a saved one stays in the file as it is).
  bool CanSavePassword() const { return m_codec.CanSavePasswords(); }
  // The message to show where the password would be saved, or empty when
  // it can be.
  std::wstring PasswordSavingProblem() const;

  // `username` when it passes the sign-in name rule, else empty: only such
  // a name may become part of a link.
  std::wstring LinkUserName() const;

  // The full path of the file; empty when it cannot be built.
  std::wstring FilePath() const;
  // Use this file instead of the one in the application-data folder.
  void UseFile(const std::wstring& path) { m_file = path; }

  bool m_auto_check_updates = true;
  bool m_auto_sign_in = true;
  bool m_auto_reconnect = true;
  bool m_synchronize = false;
  std::wstring m_username;
  std::wstring m_password;  // plain text in memory only
  uint16_t m_localport = 0;
  bool m_random_port = true;
  uint32_t m_activate_app = 0;  // low byte: virtual key; second byte: HOTKEYF_* flags
  bool m_minimize = true;       // tip at the next minimise
  bool m_webaddr = true;        // web-address tip after a sign-in
  bool m_auto_start = false;
  bool m_save_password = true;

 private:
  void EnsureUnicodeFile(const std::wstring& path) const;

  std::vector<std::wstring> m_recent_user_names;
  SavedSecretCodec m_codec;
  std::wstring m_file;
  bool m_loaded = false;
};

}  // namespace tovemo
