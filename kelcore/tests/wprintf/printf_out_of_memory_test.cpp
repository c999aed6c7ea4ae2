// Allocation failures of the heap and container forms are reported, not
// passed off as success.
#include <gtest/gtest.h>

#include <string>

#include "memory_guards.h"
#include "kelcore.h"

namespace {

TEST(PrintfOutOfMemory, HeapAndContainerFormsFail) {
  // Large enough that their copies cannot come from blocks the heap holds.
  const std::wstring wide(1 << 20, L'w');
  const std::string narrow(1 << 21, 'n');
  qvWStringContainer wideText;
  KEL_WStringAlloc(&wideText, nullptr, 0, 0);
  qvStringContainer narrowText;
  KEL_StringAlloc(&narrowText, nullptr, 0, 0);
  char16* kept = KEL_swmprintf(L"kept");
  ASSERT_NE(nullptr, kept);
  {
    LargeAllocationsFail exhausted;
    EXPECT_EQ(nullptr, KEL_swmprintf(L"a%Sb", wide.c_str()));
    EXPECT_EQ(nullptr, KEL_swprintf_append(kept, L"%S", wide.c_str()));  // frees `kept`
    EXPECT_EQ(-1, KEL_swsprintf(&wideText, L"a%Sb", wide.c_str()));
    EXPECT_EQ(-1, KEL_ssprintf(&narrowText, "a%sb", narrow.c_str()));
  }
  KEL_WStringFree(&wideText);
  KEL_StringFree(&narrowText);
}

}  // namespace
