// What the test module libraries offer: one greeter component each, and an
// export telling how often the module's registration procedure ran.
#pragma once

#include "kelcore.h"

struct qvITestGreeter : qvIBase {
  KEL_INTERFACE_ID(0x7E570001, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
  KEL_METHOD Greet(int32* out) = 0;
};

// kelcore_test_module.dll: greets with 42.
constexpr qvID kTestGreeterCID = {0x7E570002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
#define TEST_GREETER_CONTRACTID "@test/module/greeter;1"
#define TEST_GREETING 42

// kelcore_test_deferring_module.dll: greets with 43 and puts its registration
// off until TEST_PREREQUISITE_CONTRACTID is registered.
constexpr qvID kTestDeferringGreeterCID = {0x7E570003, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
#define TEST_DEFERRING_GREETER_CONTRACTID "@test/module/deferring-greeter;1"
#define TEST_DEFERRING_GREETING 43
#define TEST_PREREQUISITE_CONTRACTID "@test/module/prerequisite;1"

typedef int32(__cdecl* TestRegistrationCountProc)();
#define TEST_REGISTRATION_COUNT_EXPORT "TestModuleRegistrationCount"
