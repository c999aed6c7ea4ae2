// The field rules, the service suffix, the message formatting and the status
// text tables, with the strings of skinpak.dll.
#include <gtest/gtest.h>

#include "account_rules.h"
#include "skinpak/account_ids.h"
#include "status_texts.h"
#include "ui/exports.h"
#include "winkit/window.h"

namespace {

using tovemo::FormatResource;
using winkit::LoadResourceString;

// One row of the user-name and password tests. `message` also gives the expected verdict, and
// `argument` is the limit that the expected text must show.
struct NameCase {
  const wchar_t* name;
  UINT message;  // 0: valid
  long argument;  // -1: the message has none
};

// The rows stand on both sides of each length limit: 4 characters fail and 5 pass, 24 pass and 25
// fail. The host-label prefix is matched in any case, but it needs both hyphens, so "xn-abcd" is
// valid. A row that breaks several rules fixes which one is reported, so reordering the checks in
// the validator shows up here.
TEST(AccountRules, UserNamesBreakTheFirstRuleInOrder) {
  const NameCase cases[] = {
      {L"", IDS_USER_NAME_EMPTY, -1},
      {L"abcd", IDS_USER_NAME_TOO_SHORT, 5},
      {L"abcdefghijklmnopqrstuvwxy", IDS_USER_NAME_TOO_LONG, 24},
      {L"ab_cde", IDS_USER_NAME_CHARACTERS, -1},
      {L"_abcd", IDS_USER_NAME_CHARACTERS, -1},       // the character test runs before the first-character test
      {L"abc\u00e9d", IDS_USER_NAME_CHARACTERS, -1},  // only ASCII letters
      {L"ab cd", IDS_USER_NAME_CHARACTERS, -1},
      {L"-abcd", IDS_USER_NAME_FIRST, -1},
      {L"abcd-", IDS_USER_NAME_LAST, -1},
      {L"xn--80ak6aa92e", IDS_USER_NAME_HOST_LABEL, -1},  // shows in a browser as other letters
      {L"XN--abcd", IDS_USER_NAME_HOST_LABEL, -1},
      {L"xn-abcd", 0, -1},
      {L"abcde", 0, -1},
      {L"a-b-c", 0, -1},
      {L"Tester-21", 0, -1},
      {L"abcdefghijklmnopqrstuvwx", 0, -1},
  };
  for (const NameCase& c : cases) {
    std::wstring message;
    bool valid = tovemo::ValidateUserName(c.name, message);
    EXPECT_EQ(valid, c.message == 0) << c.name;
    // A valid name must leave the message empty. Otherwise the text is loaded plainly or, when the
    // row has an argument, formatted with that limit.
    std::wstring expected = c.message == 0 ? std::wstring()
                            : c.argument < 0 ? LoadResourceString(c.message)
                                             : FormatResource(c.message, c.argument);
    EXPECT_EQ(message, expected) << c.name;
    // IsSignInName has to agree with ValidateUserName on every row, so a rule changed in one must
    // hold in the other.
    EXPECT_EQ(tovemo::IsSignInName(c.name), valid) << c.name;
  }
  // The loop formats its expected text with the same function and resource, so a string that had
  // lost its placeholder would still match there. This looks for the limit itself in the message.
  std::wstring message;
  tovemo::ValidateUserName(L"abcd", message);
  EXPECT_NE(message.find(L"5"), std::wstring::npos) << message;
}

// Passwords share the limits of 5 and 24 but have no character rules. Spaces are neither trimmed
// nor skipped: " abc" has 4 characters and is too short, while " abc " has 5 and passes. Letters
// outside ASCII count as one each.
TEST(AccountRules, PasswordsCountEveryCharacter) {
  const NameCase cases[] = {
      {L"", IDS_PASSWORD_EMPTY, -1},       {L"abcd", IDS_PASSWORD_TOO_SHORT, 5},   {L" abc", IDS_PASSWORD_TOO_SHORT, 5},
      {L" abc ", 0, -1},      {L"\u00e4\u00f6\u00fc\u00df!", 0, -1},
      {L"abcdefghijklmnopqrstuvwx", 0, -1},          {L"abcdefghijklmnopqrstuvwxy", IDS_PASSWORD_TOO_LONG, 24},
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

// An underscore is accepted before the @ but not in the domain, and a plus sign is refused. The
// domain may be a single label such as "localhost", but it may not have an empty label, so a
// leading, doubled or trailing dot fails.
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

// The suffix is cut only together with the dot before it, so the bare "tovemo.test" stays whole
// while ".tovemo.test" becomes empty. It is cut once: a name that carries it twice keeps the first
// one. The case of the remaining name is not changed.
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

// The first %s or %d takes the argument, and %% becomes a single percent sign. A later placeholder
// stays as text, so "%d%% of %d" with "7" gives "7% of %d".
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
  } cases[] = {
      {_NodeSignIn_NoConnection, IDS_SIGN_IN_TEXT_NO_CONNECTION, IDS_SIGN_IN_LINE_NO_CONNECTION},
      {_NodeSignIn_BadVersion, IDS_SIGN_IN_TEXT_BAD_VERSION, IDS_SIGN_IN_LINE_BAD_VERSION},
      {_NodeSignIn_BadUser, IDS_SIGN_IN_TEXT_BAD_USER, IDS_SIGN_IN_LINE_BAD_USER},
      {_NodeSignIn_BadSession, IDS_SIGN_IN_TEXT_BAD_SESSION, IDS_SIGN_IN_LINE_BAD_SESSION},
      {_NodeSignIn_NoProxy, IDS_SIGN_IN_TEXT_NO_PROXY, IDS_SIGN_IN_LINE_NO_PROXY},
      {_NodeSignIn_TooManyAttempts, IDS_SIGN_IN_TEXT_TOO_MANY_ATTEMPTS, IDS_SIGN_IN_LINE_TOO_MANY_ATTEMPTS},
      {_NodeSignIn_Error, IDS_SIGN_IN_TEXT_ERROR, IDS_SIGN_IN_LINE_ERROR},
  };
  for (const auto& c : cases) {
    // Starting from "stale" shows that each getter replaces what the string held before.
    std::wstring text = L"stale", line = L"stale";
    EXPECT_TRUE(tovemo::GetSignInStatusText(c.code, text)) << c.code;
    EXPECT_TRUE(tovemo::GetSignInStatusLine(c.code, line)) << c.code;
    EXPECT_EQ(text, LoadResourceString(c.text));
    EXPECT_EQ(line, LoadResourceString(c.line));
    // Both sides of the comparisons above come from the same loader, so two empty strings would be
    // equal; this rules that out for the message.
    EXPECT_FALSE(text.empty());
  }
  // For these codes, the lookup finds either no entry or one with text 0. In both cases the
  // getters must answer false and also clear the old text.
  for (long code : {-2L, -1L, 0L, 1L, 8L, 98L, 100L}) {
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
  } plain[] = {{_NodeOperation_NoConnection, IDS_OPERATION_NO_CONNECTION},
               {_NodeOperation_BadVersion, IDS_OPERATION_BAD_VERSION},
               {_NodeOperation_BadParam, IDS_OPERATION_BAD_PARAM},
               {_NodeOperation_BadPassword, IDS_OPERATION_BAD_PASSWORD},
               {_NodeOperation_TooManyAttempts, IDS_OPERATION_TOO_MANY_ATTEMPTS}};
  for (const auto& c : plain) {
    // A user name is passed although these codes do not use it; it must not change their text.
    EXPECT_TRUE(tovemo::GetOperationStatusText(c.code, L"tester", text)) << c.code;
    EXPECT_EQ(text, LoadResourceString(c.id));
  }
  // With a name, BadUser gives the formatted text that contains it; with an empty one, the general
  // text.
  EXPECT_TRUE(tovemo::GetOperationStatusText(_NodeOperation_BadUser, L"tester-9", text));
  EXPECT_EQ(text, FormatResource(IDS_OPERATION_NAME_TAKEN, std::wstring(L"tester-9")));
  EXPECT_NE(text.find(L"tester-9"), std::wstring::npos);
  EXPECT_TRUE(tovemo::GetOperationStatusText(_NodeOperation_BadUser, L"", text));
  EXPECT_EQ(text, LoadResourceString(IDS_OPERATION_BAD_USER));
  for (long code : {0L, 99L, 7L, -1L, -2L, 100L}) {
    // Reset on each pass, because the string is shared and the previous code has already emptied
    // it.
    text = L"stale";
    EXPECT_FALSE(tovemo::GetOperationStatusText(code, L"tester", text)) << code;
    EXPECT_TRUE(text.empty());
  }
}

// A refusal past the attempt limits names the clock time of its retry; every
// other reason counts the attempts.
TEST(StatusTexts, ReconnectCaptions) {
  // The minute 35 and the second 50 differ from each other and from the hour, so the searches
  // below can tell which parts were printed, on a 12-hour or a 24-hour clock.
  SYSTEMTIME at = {};
  at.wYear = 2024;
  at.wMonth = 3;
  at.wDay = 9;
  at.wHour = 14;
  at.wMinute = 35;
  at.wSecond = 50;
  wchar_t clock[64] = {};
  // Uses the same locale and flags as ReconnectCaption, so the expectation follows the time format
  // of the user running the test.
  ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &at, nullptr, clock, 64), 0);
  const std::wstring waiting = FormatResource(IDS_SIGN_IN_AGAIN_AT, std::wstring(clock));
  EXPECT_NE(waiting.find(L"35"), std::wstring::npos) << std::string(waiting.begin(), waiting.end());
  EXPECT_EQ(waiting.find(L"50"), std::wstring::npos);  // no seconds
  // After TooManyAttempts the attempt number has no effect, so 1 and 3 give the same caption. With
  // the other codes the time has no effect and the number must appear.
  const struct {
    long code;
    long attempt;
    std::wstring caption;
  } cases[] = {
      {_NodeSignIn_TooManyAttempts, 1, waiting},
      {_NodeSignIn_TooManyAttempts, 3, waiting},
      {_NodeSignIn_NoConnection, 1, FormatResource(IDS_RECONNECT_ATTEMPT, 1L)},
      {_NodeSignIn_NoProxy, 2, FormatResource(IDS_RECONNECT_ATTEMPT, 2L)},
      {_NodeSignIn_Error, 4, FormatResource(IDS_RECONNECT_ATTEMPT, 4L)},
      {_NodeSignIn_Unknown, 1, FormatResource(IDS_RECONNECT_ATTEMPT, 1L)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tovemo::ReconnectCaption(c.code, c.attempt, at), c.caption) << c.code << " " << c.attempt;
  }
  // If both resources held the same text, the table above could not tell the two branches apart.
  EXPECT_NE(waiting, FormatResource(IDS_RECONNECT_ATTEMPT, 1L));
}

TEST(StatusTexts, LocalTimeAfterAddsTheDelay) {
  // Milliseconds since 1601, as SYSTEMTIME holds them.
  auto ms = [](const SYSTEMTIME& t) {
    FILETIME file;
    EXPECT_TRUE(SystemTimeToFileTime(&t, &file));
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<long long>(ticks.QuadPart / 10000);
  };
  // The order of the three calls matters. If they read the clock at 0, 10 and 20 ms, `later` is
  // 300010: 300010 past `before` and 299990 past `after`, one on each side of the delay.
  SYSTEMTIME before = tovemo::LocalTimeAfter(0);
  SYSTEMTIME later = tovemo::LocalTimeAfter(300000);
  SYSTEMTIME after = tovemo::LocalTimeAfter(0);
  // Five minutes on from a moment between the two readings, across any hour or day.
  EXPECT_GE(ms(later) - ms(before), 300000);
  EXPECT_LE(ms(later) - ms(after), 300000);
  // Keeps the bounds tight: with the readings less than 30 s apart, `later` lies less than 330 s
  // after `before`.
  EXPECT_LT(ms(after) - ms(before), 30000);
}

}  // namespace
