// The field rules of the account dialogs: user names, passwords, e-mail
// addresses, the service suffix that a typed user name may carry, and the
// one-argument formatting of their message strings.
#pragma once

#include <windows.h>

#include <string>

namespace tovemo {

constexpr size_t kMinNameLength = 5;
constexpr size_t kMaxNameLength = 24;
constexpr size_t kMinPasswordLength = 5;
constexpr size_t kMaxPasswordLength = 24;

// White space removed at both ends.
std::wstring TrimText(const std::wstring& text);

// The text tested unchanged; false with the message of the first rule it
// breaks (strings 42101-42106).
bool ValidateUserName(const std::wstring& text, std::wstring& message);
// Strings 42001, 42004, 42005; any characters are allowed.
bool ValidatePassword(const std::wstring& text, std::wstring& message);
bool ValidateEmailAddress(const std::wstring& text);

// Whether a name passes the user-name rule (nothing else may go into a web
// address built from it).
bool IsSignInName(const std::wstring& name);

// `name` without a trailing "." + domain (any letter case); a name equal to
// the suffix alone becomes empty.
std::wstring CutServiceSuffix(const std::wstring& name, const std::wstring& domain);

// Locale-aware comparison ignoring case.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b);

// A message resource with its one placeholder ("%s", "%d" or "%u") filled;
// "%%" gives "%". Empty when the string is missing.
std::wstring FormatResource(UINT id, const std::wstring& argument);
std::wstring FormatResource(UINT id, long number);
// The same on a format text.
std::wstring FormatOne(const std::wstring& format, const std::wstring& argument);

// Overwrites a string's characters before it is let go.
void WipeText(std::wstring& text);

}  // namespace tovemo
