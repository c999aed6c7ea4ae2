// The exception service: a current exception per thread, and exception
// providers asked by error module for the exception of a result code.
// Every method answers 0xC1F30001 once the service has shut down (at
// "corix-shutdown" or its last release).
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIException : qvIBase {
  KEL_INTERFACE_ID(0xB0F65A27, 0x52FC, 0x4944, 0x81, 0xDB, 0x6E, 0x7F, 0xB7, 0xE9, 0x0C, 0xBC);
  KEL_METHOD GetResult(qvresult* out) = 0;
};

struct qvIExceptionProvider : qvIBase {
  KEL_INTERFACE_ID(0x75D42302, 0xA067, 0x4DB9, 0x9F, 0xB5, 0x7E, 0x35, 0xBC, 0xF9, 0xAA, 0x0D);
  KEL_METHOD GetException(qvresult code, qvIException* defaultException, qvIException** out) = 0;
};

// A thread's view; its current exception belongs to that thread alone.
struct qvIExceptionManager : qvIBase {
  KEL_INTERFACE_ID(0xEFC9D00B, 0x231C, 0x4FEB, 0x85, 0x2C, 0xAC, 0x01, 0x72, 0x66, 0xA4, 0x15);
  KEL_METHOD SetCurrentException(qvIException* exception) = 0;
  KEL_METHOD GetCurrentException(qvIException** out) = 0;
  // The current exception when it has this code, else the provider's answer
  // for the code's error module, else `defaultException`.
  KEL_METHOD GetExceptionForCode(qvresult code, qvIException* defaultException, qvIException** out) = 0;
};

// The first three methods act on the calling thread's manager.
struct qvIExceptionService : qvIExceptionManager {
  KEL_INTERFACE_ID(0x35A88F54, 0xF267, 0x4414, 0x92, 0xA7, 0x19, 0x1F, 0x64, 0x54, 0xAB, 0x52);
  KEL_METHOD GetThreadExceptionManager(qvIExceptionManager** out) = 0;
  // One provider per module; a new one replaces the old.
  KEL_METHOD AddExceptionProvider(qvIExceptionProvider* provider, uint32 module) = 0;
  // 0x8000FFFF when nothing is registered for the module.
  KEL_METHOD RemoveExceptionProvider(qvIExceptionProvider* provider, uint32 module) = 0;
};
#endif

#define KEL_EXCEPTION_SERVICE_CONTRACTID "@core/exceptionservice;1"
#define KEL_EXCEPTION_SERVICE_CID \
  { 0x35A88F54, 0xF267, 0x4414, { 0x92, 0xA7, 0x19, 0x1F, 0x64, 0x54, 0xAB, 0x52 } }
