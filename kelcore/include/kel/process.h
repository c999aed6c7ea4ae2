// Child processes and the process environment. qvIProcess starts one
// program with an argument list, quoted so the child's command-line parser
// gets every argument back as it was given; qvIEnvironment reads and sets
// environment variables with UTF-16 names and values (through the ANSI code
// page).
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#ifdef __cplusplus
struct qvIFile;

struct qvIProcess : qvIBase {
  KEL_INTERFACE_ID(0x9DA0B650, 0xD07E, 0x4617, 0xA1, 0x8A, 0x25, 0x00, 0x35, 0x57, 0x2A, 0xC8);
  // `executable` must be a file; a shortcut runs its target.
  KEL_METHOD Init(qvIFile* executable) = 0;
  KEL_METHOD AttachToProcess(uint32 pid) = 0;  // not implemented
  KEL_METHOD Kill() = 0;                       // does nothing: no handle is kept
  // `args` holds `count` native texts (none null); `pid` may be null. A
  // blocking run waits for the child and keeps its exit code.
  KEL_METHOD Run(bool blocking, const char** args, uint32 count, uint32* pid) = 0;
  KEL_METHOD GetLocation(qvIFile** out) = 0;    // not implemented
  KEL_METHOD GetProcessID(uint32* out) = 0;     // not implemented
  KEL_METHOD GetProcessName(char** out) = 0;    // not implemented
  KEL_METHOD GetSignature(uint32* out) = 0;     // not implemented
  KEL_METHOD GetExitValue(int32* out) = 0;      // -1 until a blocking run ends
};

// Names are not empty and hold no '='.
struct qvIEnvironment : qvIBase {
  KEL_INTERFACE_ID(0x101D5941, 0xD820, 0x4E85, 0xA2, 0x66, 0x9A, 0x34, 0x69, 0x94, 0x08, 0x07);
  KEL_METHOD Set(const char16* name, const char16* value) = 0;
  // An unset variable gives the empty text.
  KEL_METHOD Get(const char16* name, qvWStringContainer* out) = 0;
  // A variable set to the empty text counts as missing.
  KEL_METHOD Exists(const char16* name, bool* out) = 0;
};
#endif

#define KEL_PROCESS_CONTRACTID "@core/process/util;1"
#define KEL_PROCESS_CID \
  { 0x7B4EEB20, 0xD781, 0x11D4, { 0x8A, 0x83, 0x00, 0x10, 0xA4, 0xE0, 0xC9, 0xCA } }
#define KEL_ENVIRONMENT_CONTRACTID "@core/process/environment;1"
#define KEL_ENVIRONMENT_CID \
  { 0x03D68F92, 0x9513, 0x4E25, { 0x9B, 0xE9, 0x7C, 0xB2, 0x39, 0x87, 0x41, 0x72 } }
