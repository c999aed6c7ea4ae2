// The environment service: set, get and exists with UTF-16 names, the
// refused names, and reads that run while other threads set.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "framework_objects.h"
#include "strings/text_fixture.h"

using namespace testsupport;

namespace {

kelcore::InterfacePtr<qvIEnvironment> Environment() {
  return ServiceByContractID<qvIEnvironment>(KEL_ENVIRONMENT_CONTRACTID);
}

std::wstring Get(qvIEnvironment* environment, const char16* name, qvresult* rv = nullptr) {
  Text16 value(L"stale");
  qvresult result = environment->Get(name, &value.m_c);
  if (rv) *rv = result;
  return value.Str();
}

TEST(Environment, SetsReadsAndTellsWhatExists) {
  kelcore::InterfacePtr<qvIEnvironment> environment = Environment();
  ASSERT_TRUE(environment);
  bool exists = true;
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_TEST_NEVER_SET"), L"");
  EXPECT_EQ(environment->Exists(L"KEL_ENV_TEST_NEVER_SET", &exists), KEL_OK);
  EXPECT_FALSE(exists);

  ASSERT_EQ(environment->Set(L"KEL_ENV_TEST", L"first value"), KEL_OK);
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_TEST"), L"first value");
  EXPECT_EQ(environment->Exists(L"KEL_ENV_TEST", &exists), KEL_OK);
  EXPECT_TRUE(exists);
  // The process sees it too (a child would inherit it).
  char raw[64] = {};
  EXPECT_GT(GetEnvironmentVariableA("KEL_ENV_TEST", raw, sizeof(raw)), 0u);
  EXPECT_STREQ(raw, "first value");

  ASSERT_EQ(environment->Set(L"KEL_ENV_TEST", L"second"), KEL_OK);
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_TEST"), L"second");

  // Set to the empty text, a variable counts as missing.
  ASSERT_EQ(environment->Set(L"KEL_ENV_TEST", L""), KEL_OK);
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_TEST"), L"");
  EXPECT_EQ(environment->Exists(L"KEL_ENV_TEST", &exists), KEL_OK);
  EXPECT_FALSE(exists);

  // A character of the code page beyond ASCII survives the round trip.
  ASSERT_EQ(environment->Set(L"KEL_ENV_TEST_E", L"caf\u00e9"), KEL_OK);
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_TEST_E"), L"caf\u00e9");
}

TEST(Environment, RefusesNamesThatAreEmptyOrHoldAnEqualsSign) {
  kelcore::InterfacePtr<qvIEnvironment> environment = Environment();
  ASSERT_TRUE(environment);
  ASSERT_EQ(environment->Set(L"KEL_ENV_A", L"kept"), KEL_OK);
  for (const char16* name : {L"", L"KEL_ENV_A=x", L"=KEL_ENV_A"}) {
    bool exists = true;
    qvresult rv = KEL_OK;
    EXPECT_EQ(environment->Set(name, L"b"), KEL_E_INVALIDARG);
    Get(environment.Get(), name, &rv);
    EXPECT_EQ(rv, KEL_E_INVALIDARG);
    EXPECT_EQ(environment->Exists(name, &exists), KEL_E_INVALIDARG);
    EXPECT_FALSE(exists);
  }
  // "KEL_ENV_A=x" set to "b" would otherwise have made KEL_ENV_A "x=b".
  EXPECT_EQ(Get(environment.Get(), L"KEL_ENV_A"), L"kept");
  EXPECT_EQ(environment->Set(nullptr, L"b"), KEL_E_POINTER);
  EXPECT_EQ(environment->Set(L"KEL_ENV_A", nullptr), KEL_E_POINTER);
  EXPECT_EQ(environment->Get(L"KEL_ENV_A", nullptr), KEL_E_POINTER);
  EXPECT_EQ(environment->Exists(L"KEL_ENV_A", nullptr), KEL_E_POINTER);
}

struct Writer {
  qvIEnvironment* environment;
  const std::wstring* values[2];
  std::atomic<bool> stop{false};
};

DWORD WINAPI SetAlternately(void* arg) {
  auto* s = static_cast<Writer*>(arg);
  for (uint32 i = 0; !s->stop; ++i) s->environment->Set(L"KEL_ENV_RACE", s->values[i & 1]->c_str());
  return 0;
}

// Readers always see one of the values a writer sets, never a text freed
// under them.
TEST(Environment, ReadsWhileAnotherThreadSetsSeeWholeValues) {
  kelcore::InterfacePtr<qvIEnvironment> environment = Environment();
  ASSERT_TRUE(environment);
  const std::wstring shortValue = L"short";
  const std::wstring longValue(4000, L'L');
  ASSERT_EQ(environment->Set(L"KEL_ENV_RACE", shortValue.c_str()), KEL_OK);
  Writer shared{environment.Get(), {&shortValue, &longValue}};
  HANDLE writer = CreateThread(nullptr, 0, SetAlternately, &shared, 0, nullptr);
  int wrong = 0;
  const DWORD start = GetTickCount();
  for (int i = 0; i < 20000 && GetTickCount() - start < 3000; ++i) {
    std::wstring value = Get(environment.Get(), L"KEL_ENV_RACE");
    if (value != shortValue && value != longValue) ++wrong;
  }
  shared.stop = true;
  ASSERT_EQ(WaitForSingleObject(writer, 30000), WAIT_OBJECT_0);
  CloseHandle(writer);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
