// One open key of the Windows registry. Names and string values are UTF-16;
// access masks are passed through. A closed key answers 0xC1F30001 except to
// GetKey, SetKey, Close, Open, Create, StopWatching, IsWatching and
// HasChanged; a failed registry call answers 0x80004005. A key object is
// used by one thread at a time.
#pragma once

#include "kel/ibase.h"
#include "kel/strings.h"

#ifdef __cplusplus
struct HKEY__;
typedef struct HKEY__* HKEY;

struct qvIWindowsRegKey : qvIBase {
  KEL_INTERFACE_ID(0x2555B930, 0xD64F, 0x437E, 0x9B, 0xE7, 0x0A, 0x2C, 0xB2, 0x52, 0xC1, 0xF4);
  KEL_METHOD GetKey(HKEY* out) = 0;
  // Adopts `key` (an earlier handle is not closed) and stops watching.
  KEL_METHOD SetKey(HKEY key) = 0;
  KEL_METHOD Close() = 0;
  KEL_METHOD Open(HKEY root, const qvWStringContainer* path, uint32 access) = 0;
  KEL_METHOD Create(HKEY root, const qvWStringContainer* path, uint32 access) = 0;
  KEL_METHOD OpenChild(const qvWStringContainer* path, uint32 access, qvIWindowsRegKey** out) = 0;
  KEL_METHOD CreateChild(const qvWStringContainer* path, uint32 access, qvIWindowsRegKey** out) = 0;
  KEL_METHOD GetChildCount(uint32* out) = 0;
  // 0x80040111 past the last one.
  KEL_METHOD GetChildName(uint32 index, qvWStringContainer* out) = 0;
  KEL_METHOD HasChild(const qvWStringContainer* path, bool* out) = 0;
  KEL_METHOD GetValueCount(uint32* out) = 0;
  // 0x80040111 past the last one.
  KEL_METHOD GetValueName(uint32 index, qvWStringContainer* out) = 0;
  KEL_METHOD HasValue(const qvWStringContainer* name, bool* out) = 0;
  KEL_METHOD RemoveChild(const qvWStringContainer* path) = 0;
  KEL_METHOD RemoveValue(const qvWStringContainer* name) = 0;
  KEL_METHOD GetValueType(const qvWStringContainer* name, uint32* out) = 0;
  // REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (inner zeros kept);
  // other types answer 0x8000FFFF.
  KEL_METHOD ReadStringValue(const qvWStringContainer* name, qvWStringContainer* out) = 0;
  // The value must be exactly 4 or 8 bytes (0x8000FFFF otherwise).
  KEL_METHOD ReadIntValue(const qvWStringContainer* name, uint32* out) = 0;
  KEL_METHOD ReadInt64Value(const qvWStringContainer* name, uint64* out) = 0;
  KEL_METHOD ReadBinaryValue(const qvWStringContainer* name, qvStringContainer* out) = 0;
  KEL_METHOD WriteStringValue(const qvWStringContainer* name, const qvWStringContainer* value) = 0;
  KEL_METHOD WriteIntValue(const qvWStringContainer* name, uint32 value) = 0;
  KEL_METHOD WriteInt64Value(const qvWStringContainer* name, uint64 value) = 0;
  KEL_METHOD WriteBinaryValue(const qvWStringContainer* name, const qvStringContainer* value) = 0;
  KEL_METHOD StartWatching(bool recurse) = 0;
  KEL_METHOD StopWatching() = 0;
  KEL_METHOD IsWatching(bool* out) = 0;
  // True once after each change seen; watching goes on.
  KEL_METHOD HasChanged(bool* out) = 0;
};
#endif

#define KEL_WINDOWS_REG_KEY_CONTRACTID "@core/windows-registry-key;1"
#define KEL_WINDOWS_REG_KEY_CID \
  { 0xA53BC624, 0xD577, 0x4839, { 0xB8, 0xEC, 0xBB, 0x50, 0x40, 0xA5, 0x2F, 0xF4 } }
