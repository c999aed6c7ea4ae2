// The category manager: named lists ("categories") of named entries with an
// 8-bit text value each, the framework's extension points. Changes are told to
// observers of "corix-category-entry-added", "corix-category-entry-removed"
// and "corix-category-cleared".
#pragma once

#include "kel/enumerator.h"
#include "kel/ibase.h"

#ifdef __cplusplus
struct qvICategoryManager : qvIBase {
  KEL_INTERFACE_ID(0x3275B2CD, 0xAF6D, 0x429A, 0x80, 0xD7, 0xF0, 0xC5, 0x12, 0x03, 0x42, 0xAC);
  // *value is a KEL_Alloc copy that the caller frees with KEL_Free.
  KEL_METHOD GetCategoryEntry(const char* category, const char* entry, char** value) = 0;
  // previous is not used.
  KEL_METHOD AddCategoryEntry(const char* category, const char* entry, const char* value,
                              bool persist, bool replace, char** previous) = 0;
  KEL_METHOD DeleteCategoryEntry(const char* category, const char* entry, bool dontPersist) = 0;
  KEL_METHOD DeleteCategory(const char* category) = 0;
  // Entry names in strcmp order; elements are "@core/supports-cstring;1"
  // objects, and the enumerator is also a qvIUTF8StringEnumerator.
  KEL_METHOD EnumerateCategory(const char* category, qvIEnumerator** out) = 0;
  // Names of the categories that have at least one entry.
  KEL_METHOD EnumerateCategories(qvIEnumerator** out) = 0;
};
#endif

#define KEL_CATEGORY_MANAGER_CONTRACTID "@core/categorymanager;1"
#define KEL_CATEGORY_MANAGER_CID \
  { 0x16D222A6, 0x1DD2, 0x11B2, { 0xB6, 0x93, 0xF3, 0x8B, 0x02, 0xC0, 0x21, 0xB2 } }
