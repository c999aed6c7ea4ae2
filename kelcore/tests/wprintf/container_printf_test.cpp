// Formatting into 16-bit and 8-bit string containers.
#include <gtest/gtest.h>

#include <string>

#include "kelcore.h"

namespace {

// Formats into 16-bit and 8-bit containers and reads the result back through the container calls,
// so length, termination and buffer sharing are checked along with the characters. Each fixture
// starts with an empty container and frees it afterwards; a test's own containers must be freed in
// the test. The two forms report success differently: the wide one returns 0, the narrow one a
// byte count, and both give -1 on failure.
std::wstring Text(const qvWStringContainer& c) {
  const char16* data = nullptr;
  uint32 length = KEL_WStringGetConstantData(&c, &data, nullptr);
  return std::wstring(data, length);
}

std::string Text(const qvStringContainer& c) {
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(&c, &data, nullptr);
  return std::string(data, length);
}

// The reference count in front of a shared buffer's data.
int32 SharedCount(const char16* data) { return reinterpret_cast<const int32*>(data)[-2]; }

class WideContainerPrintf : public ::testing::Test {
 protected:
  void SetUp() override { KEL_WStringAlloc(&m_text, nullptr, 0, 0); }
  void TearDown() override { KEL_WStringFree(&m_text); }
  qvWStringContainer m_text;
};

TEST_F(WideContainerPrintf, OutputBecomesTheText) {
  // "%S" takes 16-bit text and "%s" takes UTF-8, so the three bytes E2 82 AC come out as the
  // single unit 20AC.
  EXPECT_EQ(0, KEL_swsprintf(&m_text, L"%S=%d, %s", L"n", 42, "\xE2\x82\xAC"));
  EXPECT_EQ(L"n=42, \x20AC", Text(m_text));
  // Starts at 0 so that the 1 expected below can only come from the call.
  int32 terminated = 0;
  const char16* data = nullptr;
  KEL_WStringGetConstantData(&m_text, &data, &terminated);
  EXPECT_EQ(1, terminated);
  EXPECT_EQ(0, data[KEL_WStringGetLength(&m_text)]);

  // Pieces starting with a zero unit are left out, the rest is appended.
  EXPECT_EQ(0, KEL_swsprintf(&m_text, L"a%cb", 0));
  // The earlier text is gone too: each call replaces the content rather than adding to it.
  EXPECT_EQ(L"ab", Text(m_text));

  std::wstring longText(300, L'z');
  // 300 units, a bar, "1" padded to 70 and a bar make 372 units, so the text must grow well past
  // its start.
  EXPECT_EQ(0, KEL_swsprintf(&m_text, L"%S|%-70d|", longText.c_str(), 1));
  EXPECT_EQ(longText + L"|1" + std::wstring(69, L' ') + L"|", Text(m_text));
}

TEST_F(WideContainerPrintf, ReleasesTheOldText) {
  std::wstring old(100, L'o');  // beyond any inline buffer
  KEL_WStringSetData(&m_text, old.c_str(), KEL_STRING_MEASURE);
  qvWStringContainer holder;
  KEL_WStringAlloc(&holder, nullptr, 0, 0);
  KEL_WStringCopy(&holder, &m_text);
  ASSERT_NE(0u, KEL_WStringGetLength(&holder));
  const char16* shared = KEL_WStringGetBuffer(&holder);
  // Reading a count in front of the data is only valid for a shared buffer, so both containers
  // must point at the same one before the count is read.
  ASSERT_EQ(shared, KEL_WStringGetBuffer(&m_text));
  ASSERT_EQ(2, SharedCount(shared));

  EXPECT_EQ(0, KEL_swsprintf(&m_text, L"new %d", 1));
  EXPECT_EQ(L"new 1", Text(m_text));
  // The count drops from 2 to 1 because m_text let go of its reference; holder's reference keeps
  // this memory readable.
  EXPECT_EQ(1, SharedCount(shared));
  EXPECT_EQ(old, Text(holder));
  KEL_WStringFree(&holder);

  // A text that refers to the caller's units is replaced, never written.
  char16 callers[] = L"callers";
  qvWStringContainer dependent;
  KEL_WStringAlloc(&dependent, callers, KEL_STRING_MEASURE, KEL_STRING_INIT_REFER);
  EXPECT_EQ(0, KEL_swsprintf(&dependent, L"xy"));
  EXPECT_EQ(L"xy", Text(dependent));
  // Writing in place would have left "xy" in the caller's array.
  EXPECT_EQ(std::wstring(L"callers"), callers);
  KEL_WStringFree(&dependent);

  // Output of no units must still turn a null text into an empty one.
  KEL_WStringSetNull(&m_text, 1);
  EXPECT_EQ(0, KEL_swsprintf(&m_text, L""));
  EXPECT_EQ(0, KEL_WStringIsNull(&m_text));
  EXPECT_EQ(L"", Text(m_text));
}

TEST_F(WideContainerPrintf, BadFormatFails) {
  EXPECT_EQ(-1, KEL_swsprintf(&m_text, L"%1$d %d", 1, 2));
  EXPECT_EQ(-1, KEL_swsprintf(&m_text, L"%d %1$d", 1, 2));
  EXPECT_EQ(-1, KEL_swsprintf(nullptr, L"x"));
}

class NarrowContainerPrintf : public ::testing::Test {
 protected:
  void SetUp() override { KEL_StringAlloc(&m_text, nullptr, 0, 0); }
  void TearDown() override { KEL_StringFree(&m_text); }
  qvStringContainer m_text;
};

TEST_F(NarrowContainerPrintf, ReturnsBytesWithTheTerminator) {
  // Three digits plus the terminator give 4, so an empty result gives 1 and not 0.
  EXPECT_EQ(4, KEL_ssprintf(&m_text, "%d", 123));
  EXPECT_EQ("123", Text(m_text));
  EXPECT_EQ(1, KEL_ssprintf(&m_text, ""));
  EXPECT_EQ("", Text(m_text));

  std::string longText(200, 'q');
  // 200 + 1 + 5 + 1 + 2 is 209 bytes, and the terminator makes 210.
  EXPECT_EQ(210, KEL_ssprintf(&m_text, "%s-%5d-%s", longText.c_str(), 7, "ab"));
  EXPECT_EQ(longText + "-    7-ab", Text(m_text));
}

TEST_F(NarrowContainerPrintf, ReleasesTheOldText) {
  std::string old(100, 'o');
  KEL_StringSetData(&m_text, old.c_str(), KEL_STRING_MEASURE);
  qvStringContainer holder;
  KEL_StringAlloc(&holder, nullptr, 0, 0);
  KEL_StringCopy(&holder, &m_text);
  const char* shared = KEL_StringGetBuffer(&holder);
  ASSERT_EQ(shared, KEL_StringGetBuffer(&m_text));
  // The narrow buffer also keeps its count two int32 values before the data.
  ASSERT_EQ(2, reinterpret_cast<const int32*>(shared)[-2]);

  EXPECT_EQ(4, KEL_ssprintf(&m_text, "x=%s", "y"));
  EXPECT_EQ("x=y", Text(m_text));
  EXPECT_EQ(1, reinterpret_cast<const int32*>(shared)[-2]);
  EXPECT_EQ(old, Text(holder));
  KEL_StringFree(&holder);
}

TEST_F(NarrowContainerPrintf, BadFormatFails) {
  EXPECT_EQ(-1, KEL_ssprintf(&m_text, "%1$d %d", 1, 2));
  EXPECT_EQ(-1, KEL_ssprintf(nullptr, "x"));
}

}  // namespace
