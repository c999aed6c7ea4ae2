// The console service: keeps the last 250 messages logged to it and passes
// each new one to its listeners. Listeners are reached through asynchronous
// proxies from the proxy manager "@core/corixproxy;1"; without that service
// RegisterListener answers 0x80040111.
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIConsoleMessage : qvIBase {
  KEL_INTERFACE_ID(0x41BD8784, 0x1DD2, 0x11B2, 0x95, 0x53, 0x86, 0x06, 0x95, 0x8F, 0xFF, 0xE1);
  // A KEL_Alloc copy of the zero-terminated UTF-16 text.
  KEL_METHOD GetMessage(char16** out) = 0;
};

struct qvIConsoleListener : qvIBase {
  KEL_INTERFACE_ID(0xEAAF61D6, 0x1DD1, 0x11B2, 0xBC, 0x6E, 0x8F, 0xC9, 0x64, 0x80, 0xF2, 0x0D);
  KEL_METHOD Observe(qvIConsoleMessage* message) = 0;
};

struct qvIConsoleService : qvIBase {
  KEL_INTERFACE_ID(0xA647F184, 0x1DD1, 0x11B2, 0xA9, 0xD1, 0x85, 0x37, 0xB2, 0x01, 0x16, 0x1B);
  KEL_METHOD LogMessage(qvIConsoleMessage* message) = 0;
  KEL_METHOD LogStringMessage(const char16* text) = 0;
  // Oldest first, each with a new reference, in a KEL_Alloc array; with no
  // message a one-element array holding null and a count of 0.
  KEL_METHOD GetMessageArray(qvIConsoleMessage*** out, uint32* count) = 0;
  KEL_METHOD RegisterListener(qvIConsoleListener* listener) = 0;
  KEL_METHOD UnregisterListener(qvIConsoleListener* listener) = 0;
};

// What the console asks of the proxy manager: an object that forwards the
// calls of interface `iid` to `object` asynchronously.
struct qvIProxyManager : qvIBase {
  KEL_INTERFACE_ID(0xB7E16110, 0x10C7, 0x4066, 0xA5, 0x05, 0xD6, 0xEA, 0x4A, 0x46, 0xAC, 0x53);
  KEL_METHOD GetAsyncProxy(const qvID& iid, qvIBase* object, void** out) = 0;
};
#endif

#define KEL_CONSOLE_SERVICE_CONTRACTID "@core/consoleservice;1"
#define KEL_CONSOLE_SERVICE_CID \
  { 0x7E3FF85C, 0x1DD2, 0x11B2, { 0x8D, 0x4B, 0xEB, 0x45, 0x2C, 0xB0, 0xFF, 0x40 } }
#define KEL_PROXY_MANAGER_CONTRACTID "@core/corixproxy;1"
