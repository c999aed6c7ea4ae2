// The translation at interface boundaries, in its catch order, and the raise
// helpers.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "kelhelpers/boundary.h"
#include "kelhelpers/errors.h"

namespace {

// One thrown value and the code it must become. `expected` is unsigned so the failure codes can be
// written as plain hexadecimal literals.
struct ThrownCase {
  const char* name;
  std::function<void()> body;
  uint32 expected;
};

// Used by GoogleTest to show the case by its name instead of dumping the bytes of the struct.
void PrintTo(const ThrownCase& c, std::ostream* os) { *os << c.name; }

class ThrownValue : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(ThrownValue, BecomesItsResultCode) {
  // Guarded is the boundary under test: its catch-all leads to the translation, so the body's
  // exception arrives here as a code.
  EXPECT_EQ(static_cast<uint32>(KEL::Guarded(GetParam().body)), GetParam().expected);
}

// A standard exception that is also a ComError must give the ComError's
// code: the ComError handler comes first.
struct BothKinds : KEL::ComError {
  BothKinds() : KEL::ComError(KEL_E_INVALIDARG) {}
};

// Failure codes have the top bit set: a thrown 0x80070057u passes as it is, while 5u and 0u become
// 0x80004005. A ComResult is different and carries even its success code 1 out. Handlers do not
// convert numbers, so the signed 42 misses the unsigned handler and ends as the general failure.
// The case names become test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CatchOrder, ThrownValue,
    ::testing::Values(
        ThrownCase{"ComError", [] { KEL::ThrowComError(KEL_E_NOT_AVAILABLE); }, 0x80040111u},
        ThrownCase{"ComErrorBeforeStdException", [] { throw BothKinds(); }, 0x80070057u},
        ThrownCase{"LockError", [] { throw KEL::LockError(); }, 0x80004005u},
        ThrownCase{"BadAlloc", [] { KEL::ThrowBadAlloc(); }, 0x8007000Eu},
        ThrownCase{"BadAllocKind", [] { throw std::bad_array_new_length(); }, 0x8007000Eu},
        ThrownCase{"StdException", [] { throw std::runtime_error("x"); }, 0x80004005u},
        ThrownCase{"UnsignedFailureCode", [] { throw 0x80070057u; }, 0x80070057u},
        ThrownCase{"ComResultFailure", [] { throw KEL::ComResult{KEL_E_CANCELLED}; }, 0x80460065u},
        ThrownCase{"ComResultSuccess", [] { throw KEL::ComResult{KEL_S_FALSE}; }, 1u},
        ThrownCase{"ThrowFailure", [] { KEL::ThrowFailure(); }, 0x80004005u},
        ThrownCase{"ThrowInvalidArg", [] { KEL::ThrowInvalidArg(); }, 0x80070057u},
        // An exception never reports success, and nothing escapes the boundary.
        ThrownCase{"UnsignedSuccessValue", [] { throw 5u; }, 0x80004005u},
        ThrownCase{"UnsignedZero", [] { throw 0u; }, 0x80004005u},
        ThrownCase{"ComErrorWithSuccessCode", [] { KEL::ThrowComError(KEL_S_FALSE); }, 0x80004005u},
        ThrownCase{"SignedInt", [] { throw 42; }, 0x80004005u},
        ThrownCase{"Text", [] { throw "broken"; }, 0x80004005u},
        ThrownCase{"OtherClass", [] { throw std::string("x"); }, 0x80004005u}),
    [](const ::testing::TestParamInfo<ThrownCase>& info) { return std::string(info.param.name); });

TEST(ResultFromException, WithoutAnExceptionInFlightIsAFailure) {
  // A bare rethrow with no exception in flight ends the process, so the function has to notice
  // this state and give a code instead.
  EXPECT_EQ(KEL::ResultFromException(), KEL_E_FAIL);
}

TEST(ComError, CarriesItsCodeAndIsAStandardException) {
  try {
    KEL::ThrowComError(KEL_E_NOINTERFACE);
    FAIL() << "nothing thrown";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "ComError");
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so the
    // assertion can report it.
    const auto* error = dynamic_cast<const KEL::ComError*>(&e);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Code(), KEL_E_NOINTERFACE);
  }
  KEL::LockError lock;
  EXPECT_STREQ(lock.what(), "ComError");
  // Copies only the ComError part of the LockError; the code must survive that, as KEL_E_FAIL.
  KEL::ComError copy(lock);
  EXPECT_EQ(copy.Code(), KEL_E_FAIL);
}

TEST(CheckResult, ThrowsFailuresOnly) {
  EXPECT_NO_THROW(KEL::CheckResult(KEL_OK));
  // KEL_S_FALSE is 1, a success code other than KEL_OK. The check must look for failure, not for a
  // difference from 0.
  EXPECT_NO_THROW(KEL::CheckResult(KEL_S_FALSE));
  EXPECT_EQ(KEL::Guarded([] { KEL::CheckResult(KEL_E_FILE_NOT_FOUND); }), KEL_E_FILE_NOT_FOUND);
}

// Starts at 2 so that one Release leaves 1 and a wrong second one would be visible. It frees
// nothing, so it can live on the stack.
struct Counted : qvIBase {
  qvresult __stdcall QueryInterface(const qvID&, void**) override { return KEL_E_NOINTERFACE; }
  uint32 __stdcall AddRef() override { return ++m_count; }
  uint32 __stdcall Release() override { return --m_count; }
  uint32 m_count = 2;
};

TEST(InterfaceSlots, CheckedDerefAndReleaseAndClear) {
  Counted object;
  Counted* slot = &object;
  EXPECT_EQ(KEL::CheckedDeref(slot), &object);
  // Returns the count that is left, here 2 - 1 = 1, and sets the caller's variable to null.
  EXPECT_EQ(KEL::ReleaseAndClear(slot), 1u);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(object.m_count, 1u);
  // With an empty slot there is nothing to release: the result is 0 and the object's count stays
  // at 1.
  EXPECT_EQ(KEL::ReleaseAndClear(slot), 0u);
  EXPECT_EQ(object.m_count, 1u);
  EXPECT_EQ(KEL::Guarded([&] { KEL::CheckedDeref(slot); }), KEL_E_POINTER);
}

}  // namespace
