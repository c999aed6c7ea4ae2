// A packed version number: major in bits 24-31, minor in bits 16-23, build
// in bits 0-15; text form major, separator, minor, separator, build.
#pragma once

#include "kelaux/component_ids.h"

struct IVersion : qvIBase {
  KEL_INTERFACE_ID(0x533CD950, 0x6021, 0x4D5C, 0xB8, 0xFB, 0x63, 0xBC, 0xE5, 0x7E, 0x76, 0xB7);
  KEL_METHOD GetValue(uint32* out) = 0;
  KEL_METHOD SetValue(uint32 value) = 0;
  KEL_METHOD GetMajor(int32* out) = 0;
  KEL_METHOD SetMajor(int32 major) = 0;  // low 8 bits
  KEL_METHOD GetMinor(int32* out) = 0;
  KEL_METHOD SetMinor(int32 minor) = 0;  // low 8 bits
  KEL_METHOD GetBuild(int32* out) = 0;
  KEL_METHOD SetBuild(int32 build) = 0;  // low 16 bits
  KEL_METHOD Clone(IVersion** out) = 0;
  // Negative, 0 or positive: the difference of the first differing part.
  KEL_METHOD Compare(IVersion* other, int32* out) = 0;
  // Reads up to three decimal parts joined by `separator`; parts not reached
  // are 0. A text without even a major part fails with 0x80070057 and keeps
  // the value.
  KEL_METHOD Parse(const qvStringContainer* text, char separator) = 0;
  KEL_METHOD Format(char separator, qvStringContainer* out) = 0;
};

struct IVersionInit : qvIBase {
  KEL_INTERFACE_ID(0x2A8BF130, 0x0E14, 0x4B7D, 0x80, 0xC5, 0xDA, 0x5E, 0x1B, 0xA8, 0x81, 0x1A);
  KEL_METHOD SetValue(uint32 value) = 0;
  KEL_METHOD SetParts(int32 major, int32 minor, int32 build) = 0;
  KEL_METHOD Parse(const qvStringContainer* text, char separator) = 0;
};
