// The debug and error services: assertions, warnings and breaks printed to
// the standard error stream, and texts for result codes and error modules.
// Texts handed out are KEL_Alloc blocks, freed with KEL_Free.
//
// An assertion prints "###!!! ASSERTION: <text>: '<expression>', file <file>,
// line <line>". With CORIX_DEBUG_BREAK set to "warn" that is all; otherwise a
// debugger, when attached, may stop there (CORIX_DEBUG_DLG set to anything but
// "1"), or the dialog program "assertbox.exe" beside the framework is asked
// whether to abort, ignore or break. Without either the assertion is ignored.
#pragma once

#include "kel/ibase.h"

#ifdef __cplusplus
struct qvIDebug : qvIBase {
  KEL_INTERFACE_ID(0x3BF0C3D7, 0x3BD9, 0x4CF2, 0xA9, 0x71, 0x33, 0x57, 0x2C, 0x50, 0x3E, 0x1E);
  KEL_METHOD Assertion(const char* text, const char* expression, const char* file, int32 line) = 0;
  KEL_METHOD Warning(const char* text, const char* file, int32 line) = 0;
  // Breaks into a debugger only when one is attached.
  KEL_METHOD Break(const char* file, int32 line) = 0;
  // Ends the process at once (exit code 3), without clean-up.
  KEL_METHOD Abort(const char* file, int32 line) = 0;
};

// Set copies the text and replaces an earlier one; Get answers 0x8007000E
// when there is no text as well as when the copy fails.
struct qvIErrorService : qvIBase {
  KEL_INTERFACE_ID(0xE72F94B2, 0x5F85, 0x11D4, 0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A);
  KEL_METHOD SetModuleText(int16 module, const char* text) = 0;
  KEL_METHOD RemoveModuleText(int16 module) = 0;
  KEL_METHOD GetModuleText(int16 module, char** out) = 0;
  KEL_METHOD SetCodeText(qvresult code, const char* text) = 0;
  KEL_METHOD RemoveCodeText(qvresult code) = 0;
  KEL_METHOD GetCodeText(qvresult code, char** out) = 0;
};
#endif

#define KEL_DEBUG_CONTRACTID "@core/corix/debug;1"
#define KEL_DEBUG_CID \
  { 0xA80B1FB3, 0xAAF6, 0x4852, { 0xB6, 0x78, 0xC2, 0x7E, 0xB7, 0xA5, 0x18, 0xAF } }
#define KEL_ERROR_SERVICE_CONTRACTID "@core/corix/error-service;1"
#define KEL_ERROR_SERVICE_CID \
  { 0x744AFD5E, 0x5F8C, 0x11D4, { 0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A } }
