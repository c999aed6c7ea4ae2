// Status objects: the result record of an operation (severity, result code,
// message). A multi-status also holds an ordered list of child statuses and
// keeps the highest severity of them. Booleans are 32-bit integers (0 false).
// Not locked: one holder uses a status at a time.
#pragma once

// <windows.h> makes GetMessage a macro; declaring the interface after it
// gives every translation unit the same name for that slot.
#include <windows.h>

#include "kelaux/component_ids.h"

// Severities, compared as signed integers; other values are stored as given.
#define KEL_STATUS_OK 0
#define KEL_STATUS_ERROR 3
#define KEL_STATUS_CANCEL 4

struct IStatus : qvIBase {
  KEL_INTERFACE_ID(0x6DED4720, 0xED7D, 0x4D71, 0xA3, 0x57, 0x78, 0x76, 0x94, 0x13, 0x86, 0xD3);
  KEL_METHOD GetSeverity(int32* out) = 0;
  KEL_METHOD SetSeverity(int32 severity) = 0;
  KEL_METHOD GetCode(qvresult* out) = 0;
  KEL_METHOD SetCode(qvresult code) = 0;
  // `out` receives a copy of the message.
  KEL_METHOD GetMessage(qvStringContainer* out) = 0;
  KEL_METHOD SetMessage(const qvStringContainer* message) = 0;
  KEL_METHOD IsSuccess(int32* out) = 0;                  // severity == 0
  KEL_METHOD HasSeverity(int32 mask, int32* out) = 0;    // (mask & severity) != 0
};

struct IMultiStatus : IStatus {
  KEL_INTERFACE_ID(0x3AD65781, 0x00DA, 0x4101, 0xB3, 0xA4, 0x26, 0x17, 0x09, 0x71, 0xD0, 0xEC);
  // A KEL_Alloc block of the children in order, each with a reference for
  // the caller, who releases them and frees the block; none: 0 and null.
  KEL_METHOD GetChildren(uint32* count, IStatus*** array) = 0;
  // Replaces the list; null entries are refused (0x80070057) and change nothing.
  KEL_METHOD SetChildren(uint32 count, IStatus** array) = 0;
  KEL_METHOD AddChild(IStatus* status) = 0;       // null: nothing
  KEL_METHOD AddChildrenOf(IStatus* status) = 0;  // the children of a multi-status
  KEL_METHOD AddFlattened(IStatus* status) = 0;   // its children, or a plain status itself
};

// Answered by an error status for its own class ID and for the one of Status.
struct IErrorStatusInit : qvIBase {
  KEL_INTERFACE_ID(0x14C344D4, 0xBDA6, 0x4928, 0x95, 0x56, 0x41, 0x06, 0x22, 0x60, 0xCD, 0x03);
  KEL_METHOD SetCode(qvresult code) = 0;
};
