/*
 * Checks the escaping of XML text in bytes and in wide units. Both forms return a new block that
 * the caller releases with KEL_Free, but null input gives null from the first and an empty text
 * from the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelcore.h"

TEST(EscapeXml, ReplacesTheFiveSpecialCharacters) {
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"plain text", "plain text"},
      {"", ""},
      {"''''", "&#39;&#39;&#39;&#39;"},
  };
  for (const auto& c : cases) {
    char* escaped = KEL_EscapeXML(c.text);
    ASSERT_NE(escaped, nullptr);
    EXPECT_STREQ(escaped, c.escaped);
    KEL_Free(escaped);
  }
  EXPECT_EQ(KEL_EscapeXML(nullptr), nullptr);
}

TEST(EscapeXml, WideFormTakesALengthOrMeasures) {
  char16* escaped = KEL_EscapeXMLW(L"<\x20AC&>", -1);
  ASSERT_NE(escaped, nullptr);
  EXPECT_STREQ(escaped, L"&lt;\x20AC&amp;&gt;");
  KEL_Free(escaped);

  // The three units become six, as "<" grows to four, and the terminator follows at index 6.
  escaped = KEL_EscapeXMLW(L"a\0<b", 3);  // zero units included
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(std::wstring(escaped, 6), std::wstring(L"a\0&lt;", 6));
  EXPECT_EQ(escaped[6], 0);
  KEL_Free(escaped);

  escaped = KEL_EscapeXMLW(nullptr, -1);
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(escaped[0], 0);
  KEL_Free(escaped);
}

TEST(EscapeXml, ALengthWhoseBlockWouldNotFit32BitsIsRefused) {
  // A unit can grow to the six of "&quot;", which is 12 bytes. 0x15555555 units still fit with the
  // terminator; one more does not.
  EXPECT_EQ(KEL_EscapeXMLW(L"a", 0x15555556), nullptr);  // 12 * n + 2 passes 4 GiB
  EXPECT_EQ(KEL_EscapeXMLW(L"a", 0x7FFFFFFF), nullptr);
}
