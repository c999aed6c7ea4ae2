// 16-byte IDs in their text form, for comparing declared IDs with the ones
// the callers are written against.
#pragma once

#include <cstdio>
#include <string>

#include "kel/ibase.h"

inline std::string IdText(const qvID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.m0, id.m1, id.m2,
                id.m3[0], id.m3[1], id.m3[2], id.m3[3], id.m3[4], id.m3[5], id.m3[6], id.m3[7]);
  return text;
}
