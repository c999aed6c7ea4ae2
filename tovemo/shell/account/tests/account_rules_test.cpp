// The field rules, the service suffix, the message formatting and the status
// text tables, with the strings of skinpak.dll.
#include <gtest/gtest.h>

#include "account_rules.h"
#include "status_texts.h"
#include "winkit/window.h"

namespace {

using tovemo::FormatResource;
using winkit::LoadResourceString;

struct NameCase {
  const wchar_t* name;
  UINT message;  // 0: valid
  long argument;  // -1: the message has none
};

TEST(AccountRules, UserNamesBreakTheFirstRuleInOrder) {
  const NameCase cases[] = {
      {L"", 42101, -1},
      {L"abcd", 42102, 5},
      {L"abcdefghijklmnopqrstuvwxy", 42103, 24},
      {L"ab_cde", 42104, -1},
      {L"_abcd", 42104, -1},       // the character test runs before the first-character test
      {L"abc\u00e9d", 42104, -1},  // only ASCII letters
      {L"ab cd", 42104, -1},
      {L"-abcd", 42105, -1},
      {L"abcd-", 42106, -1},
      {L"abcde", 0, -1},
      {L"a-b-c", 0, -1},
      {L"Tester-21", 0, -1},
      {L"abcdefghijklmnopqrstuvwx", 0, -1},
  };
  for (const NameCase& c : cases) {
    std::wstring message;
    bool valid = tovemo::ValidateUserName(c.name, message);
    EXPECT_EQ(valid, c.message == 0) << c.name;
    std::wstring expected = c.message == 0 ? std::wstring()
                            : c.argument < 0 ? LoadResourceString(c.message)
                                             : FormatResource(c.message, c.argument);
    EXPECT_EQ(message, expected) << c.name;
    EXPECT_EQ(tovemo::IsSignInName(c.name), valid) << c.name;
  }
  std::wstring message;
  tovemo::ValidateUserName(L"abcd", message);
  EXPECT_NE(message.find(L"5"), std::wstring::npos) << message;
}

TEST(AccountRules, PasswordsCountEveryCharacter) {
  const NameCase cases[] = {
      {L"", 42001, -1},       {L"abcd", 42004, 5},   {L" abc", 42004, 5},
      {L" abc ", 0, -1},      {L"\u00e4\u00f6\u00fc\u00df!", 0, -1},
      {L"abcdefghijklmnopqrstuvwx", 0, -1},          {L"abcdefghijklmnopqrstuvwxy", 42005, 24},
  };
  for (const NameCase& c : cases) {
    std::wstring message;
    EXPECT_EQ(tovemo::ValidatePassword(c.name, message), c.message == 0) << c.name;
    std::wstring expected = c.message == 0 ? std::wstring()
                            : c.argument < 0 ? LoadResourceString(c.message)
                                             : FormatResource(c.message, c.argument);
    EXPECT_EQ(message, expected) << c.name;
  }
}

TEST(AccountRules, EmailAddresses) {
  const struct {
    const wchar_t* address;
    bool valid;
  } cases[] = {
      {L"tester@example.org", true}, {L"a.b_c-d@mail-1.example.org", true}, {L"tester@localhost", true},
      {L"@example.org", false},      {L"tester@", false},                   {L"tester@.example.org", false},
      {L"tester@example..org", false}, {L"test er@example.org", false},     {L"tester@example.org.", false},
      {L"tester", false},            {L"tester@exa_mple.org", false},       {L"t+r@example.org", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tovemo::ValidateEmailAddress(c.address), c.valid) << c.address;
}

TEST(AccountRules, ServiceSuffixIsCutInAnyCase) {
  const struct {
    const wchar_t* typed;
    const wchar_t* name;
  } cases[] = {
      {L"tester-21.tovemo.test", L"tester-21"},
      {L"Tester-21.TOVEMO.Test", L"Tester-21"},
      {L".tovemo.test", L""},
      {L"tovemo.test", L"tovemo.test"},
      {L"tester-21", L"tester-21"},
      {L"tester-21.tovemo.test.tovemo.test", L"tester-21.tovemo.test"},
  };
  for (const auto& c : cases) EXPECT_EQ(tovemo::CutServiceSuffix(c.typed, L"tovemo.test"), c.name) << c.typed;
  EXPECT_EQ(tovemo::TrimText(L" \t tester \r\n"), L"tester");
}

TEST(AccountRules, OnePlaceholderIsFilled) {
  EXPECT_EQ(tovemo::FormatOne(L"Sign in as %s", L"tester"), L"Sign in as tester");
  EXPECT_EQ(tovemo::FormatOne(L"%d%% of %d", L"7"), L"7% of %d");
  EXPECT_EQ(tovemo::FormatOne(L"no placeholder", L"x"), L"no placeholder");
  // The argument is inserted as it is, never read as a format.
  EXPECT_EQ(tovemo::FormatOne(L"[%s]", L"%s%n"), L"[%s%n]");
}

TEST(StatusTexts, SignInCodes) {
  const struct {
    long code;
    UINT text, line;
  } cases[] = {{2, 42402, 42401}, {3, 42404, 42403}, {4, 42406, 42405},
               {5, 42408, 42407}, {6, 42410, 42409}, {7, 42414, 42413}, {99, 42412, 42411}};
  for (const auto& c : cases) {
    std::wstring text = L"stale", line = L"stale";
    EXPECT_TRUE(tovemo::GetSignInStatusText(c.code, text));
    EXPECT_TRUE(tovemo::GetSignInStatusLine(c.code, line));
    EXPECT_EQ(text, LoadResourceString(c.text));
    EXPECT_EQ(line, LoadResourceString(c.line));
    EXPECT_FALSE(text.empty());
  }
  for (long code : {-1L, 0L, 1L, 8L, 100L}) {
    std::wstring text = L"stale", line = L"stale";
    EXPECT_FALSE(tovemo::GetSignInStatusText(code, text)) << code;
    EXPECT_FALSE(tovemo::GetSignInStatusLine(code, line)) << code;
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(line.empty());
  }
}

TEST(StatusTexts, OperationCodes) {
  std::wstring text;
  const struct {
    long code;
    UINT id;
  } plain[] = {{1, 42115}, {2, 42116}, {3, 42120}, {5, 42119}, {6, 42121}};
  for (const auto& c : plain) {
    EXPECT_TRUE(tovemo::GetOperationStatusText(c.code, L"tester", text));
    EXPECT_EQ(text, LoadResourceString(c.id));
  }
  EXPECT_TRUE(tovemo::GetOperationStatusText(4, L"tester-9", text));
  EXPECT_EQ(text, FormatResource(42117, std::wstring(L"tester-9")));
  EXPECT_NE(text.find(L"tester-9"), std::wstring::npos);
  EXPECT_TRUE(tovemo::GetOperationStatusText(4, L"", text));
  EXPECT_EQ(text, LoadResourceString(42118));
  for (long code : {0L, 99L, 7L, -1L}) {
    text = L"stale";
    EXPECT_FALSE(tovemo::GetOperationStatusText(code, L"tester", text)) << code;
    EXPECT_TRUE(text.empty());
  }
}

}  // namespace
