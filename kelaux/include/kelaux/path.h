// Paths as the repository sees them: an immutable value of an optional device
// ("C:"), a list of segments and the absolute, UNC and trailing-slash flags.
// Every operation that would change a path returns another one (or the same
// object when nothing changes). Texts are UTF-8; strings out are the caller's
// initialised containers, whose text is replaced. Booleans out are 32-bit.
#pragma once

#include "kelaux/component_ids.h"

struct IPath : qvIBase {
  KEL_INTERFACE_ID(0x33F11773, 0x7D09, 0x46FE, 0x9A, 0x87, 0x17, 0x72, 0xB3, 0x2C, 0xD1, 0x95);

  KEL_METHOD GetDevice(qvStringContainer* out) = 0;
  KEL_METHOD WithDevice(const qvStringContainer* device, IPath** out) = 0;
  // The text after the last '.' of the last segment; empty with a trailing slash.
  KEL_METHOD GetExtension(qvStringContainer* out) = 0;
  KEL_METHOD AddExtension(const qvStringContainer* extension, IPath** out) = 0;
  KEL_METHOD RemoveExtension(IPath** out) = 0;
  KEL_METHOD HasTrailingSlash(int32* out) = 0;
  KEL_METHOD AddTrailingSlash(IPath** out) = 0;
  KEL_METHOD RemoveTrailingSlash(IPath** out) = 0;
  KEL_METHOD IsAbsolute(int32* out) = 0;
  KEL_METHOD IsEmpty(int32* out) = 0;
  KEL_METHOD IsRoot(int32* out) = 0;
  KEL_METHOD IsUNC(int32* out) = 0;
  KEL_METHOD IsPrefixOf(IPath* other, int32* out) = 0;
  KEL_METHOD MakeAbsolute(IPath** out) = 0;
  KEL_METHOD MakeRelative(IPath** out) = 0;
  KEL_METHOD SetUNC(int32 unc, IPath** out) = 0;
  // The trailing slash is not compared.
  KEL_METHOD Equals(IPath* other, int32* out) = 0;
  KEL_METHOD GetHash(uint32* out) = 0;
  KEL_METHOD Clone(IPath** out) = 0;
  // One segment, "." or ".."; a text with '/', '\' or ':' is parsed and appended.
  KEL_METHOD AppendText(const qvStringContainer* text, IPath** out) = 0;
  KEL_METHOD Append(IPath* other, IPath** out) = 0;
  KEL_METHOD GetSegmentCount(int32* out) = 0;
  // An index at or past the count gives an empty text; a negative one 0x80070057.
  KEL_METHOD GetSegment(int32 index, qvStringContainer* out) = 0;
  KEL_METHOD GetLastSegment(qvStringContainer* out) = 0;
  KEL_METHOD MatchingFirstSegments(IPath* other, int32* out) = 0;
  // Counts are never negative (0x80070057).
  KEL_METHOD RemoveFirstSegments(int32 count, IPath** out) = 0;
  KEL_METHOD RemoveLastSegments(int32 count, IPath** out) = 0;
  KEL_METHOD UptoSegment(int32 count, IPath** out) = 0;
  KEL_METHOD GetLocalFile(int32 followLinks, qvILocalFile** out) = 0;
  KEL_METHOD GetString(qvStringContainer* out) = 0;        // '/' separators
  KEL_METHOD GetNativeString(qvStringContainer* out) = 0;  // '\' separators
  KEL_METHOD Reserved(void* argument) = 0;                 // 0x80004001
};

// Initialises a fresh path once; a second initialisation gives 0xC1F30002.
struct IPathInit : qvIBase {
  KEL_INTERFACE_ID(0xA5FEADFA, 0x4AA2, 0x41C0, 0x92, 0x76, 0xF7, 0xC4, 0xC8, 0x12, 0x97, 0xF2);

  KEL_METHOD InitFromFile(qvILocalFile* file) = 0;
  KEL_METHOD InitFromString(const qvStringContainer* text) = 0;
  // The device is taken as given; the path text is parsed without looking for one.
  KEL_METHOD InitFromDeviceAndPath(const qvStringContainer* device,
                                   const qvStringContainer* path) = 0;
};

struct IPathService : qvIBase {
  KEL_INTERFACE_ID(0xB5D11F6A, 0xFEA3, 0x427B, 0xAD, 0xBB, 0x9B, 0xFF, 0xE5, 0x36, 0xB3, 0x4F);

  KEL_METHOD IsValidPath(const qvStringContainer* text, int32* out) = 0;
  // Not empty, and none of '/', ':' and '\'.
  KEL_METHOD IsValidSegment(const qvStringContainer* text, int32* out) = 0;
  KEL_METHOD GetRoot(IPath** out) = 0;  // the one shared "/"
  KEL_METHOD CreateFromFile(qvILocalFile* file, IPath** out) = 0;
  KEL_METHOD CreateFromString(const qvStringContainer* text, IPath** out) = 0;
  KEL_METHOD CreateFromDeviceAndString(const qvStringContainer* device,
                                       const qvStringContainer* path, IPath** out) = 0;
  KEL_METHOD Reserved(void* argument, void** out) = 0;  // 0x80004001
};
