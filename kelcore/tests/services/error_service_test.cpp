// The error service: texts by error module and by result code, kept apart.
#include <gtest/gtest.h>

#include <string>

#include "framework_objects.h"

using namespace testsupport;

namespace {

// Frees the copy that the service handed out, so each text obtained may be passed here only once.
std::string Take(char* text) {
  std::string copy = text ? text : "<null>";
  KEL_Free(text);
  return copy;
}

TEST(ErrorService, KeepsOneTextPerModuleAndPerCode) {
  kelcore::InterfacePtr<qvIErrorService> errors = ServiceByContractID<qvIErrorService>(KEL_ERROR_SERVICE_CONTRACTID);
  ASSERT_TRUE(errors);
  const qvresult code = KEL_RESULT(0x80520012);
  ASSERT_EQ(errors->SetModuleText(0x52, "files"), KEL_OK);
  // Module numbers are signed keys, and a negative one is stored and found like any other.
  ASSERT_EQ(errors->SetModuleText(-1, "negative module"), KEL_OK);
  ASSERT_EQ(errors->SetCodeText(code, "file not found"), KEL_OK);
  // The same number in the other table is another entry.
  ASSERT_EQ(errors->SetCodeText(0x52, "code 0x52"), KEL_OK);

  char* text = nullptr;
  EXPECT_EQ(errors->GetModuleText(0x52, &text), KEL_OK);
  EXPECT_EQ(Take(text), "files");
  EXPECT_EQ(errors->GetModuleText(-1, &text), KEL_OK);
  EXPECT_EQ(Take(text), "negative module");
  EXPECT_EQ(errors->GetCodeText(code, &text), KEL_OK);
  EXPECT_EQ(Take(text), "file not found");
  EXPECT_EQ(errors->GetCodeText(0x52, &text), KEL_OK);
  EXPECT_EQ(Take(text), "code 0x52");

  // Replacing and removing.
  ASSERT_EQ(errors->SetModuleText(0x52, "file errors"), KEL_OK);
  EXPECT_EQ(errors->GetModuleText(0x52, &text), KEL_OK);
  EXPECT_EQ(Take(text), "file errors");
  EXPECT_EQ(errors->RemoveCodeText(code), KEL_OK);
  // A pointer that is neither null nor real, so the null check below proves that the failing call
  // cleared it.
  text = reinterpret_cast<char*>(1);
  // A text that is not there is reported as KEL_E_OUTOFMEMORY; callers cannot tell it from a real
  // shortage of memory.
  EXPECT_EQ(errors->GetCodeText(code, &text), KEL_E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  // Removing an entry that is already gone still succeeds.
  EXPECT_EQ(errors->RemoveCodeText(code), KEL_OK);
  EXPECT_EQ(errors->GetModuleText(0x53, &text), KEL_E_OUTOFMEMORY);
}

TEST(ErrorService, TheTextIsCopiedInAndOut) {
  kelcore::InterfacePtr<qvIErrorService> errors = NewByContractID<qvIErrorService>(KEL_ERROR_SERVICE_CONTRACTID);
  ASSERT_TRUE(errors);
  char caller[] = "original";
  ASSERT_EQ(errors->SetCodeText(KEL_E_FAIL, caller), KEL_OK);
  // Changes the caller's buffer after the call; the stored text must not follow.
  caller[0] = 'X';
  char* first = nullptr;
  char* second = nullptr;
  ASSERT_EQ(errors->GetCodeText(KEL_E_FAIL, &first), KEL_OK);
  ASSERT_EQ(errors->GetCodeText(KEL_E_FAIL, &second), KEL_OK);
  // Each call allocates anew, so one caller can free its text without touching the other's.
  EXPECT_NE(first, second);
  EXPECT_EQ(Take(first), "original");
  EXPECT_EQ(Take(second), "original");
  EXPECT_EQ(errors->SetCodeText(KEL_E_FAIL, nullptr), KEL_E_POINTER);
  EXPECT_EQ(errors->GetCodeText(KEL_E_FAIL, nullptr), KEL_E_POINTER);
}

}  // namespace
