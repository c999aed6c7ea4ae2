// The path object behind IPath and IPathInit. A Path is fixed once it is
// initialised (a fresh one is the empty path until then), so it may be
// shared between threads.
#pragma once

#include "kelaux/path.h"
#include "kelhelpers/ref_count.h"
#include "path_text.h"

namespace kelaux {

class Path final : public IPath, public IPathInit {
  KEL_COMPONENT_REFCOUNT(Path)

 public:
  // A new, uninitialised path without references.
  Path();
  // A new initialised path with one reference for the caller.
  static IPath* Make(PathParts parts);
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // IPath
  KEL_METHOD GetDevice(qvStringContainer* out) override;
  KEL_METHOD WithDevice(const qvStringContainer* device, IPath** out) override;
  KEL_METHOD GetExtension(qvStringContainer* out) override;
  KEL_METHOD AddExtension(const qvStringContainer* extension, IPath** out) override;
  KEL_METHOD RemoveExtension(IPath** out) override;
  KEL_METHOD HasTrailingSlash(int32* out) override;
  KEL_METHOD AddTrailingSlash(IPath** out) override;
  KEL_METHOD RemoveTrailingSlash(IPath** out) override;
  KEL_METHOD IsAbsolute(int32* out) override;
  KEL_METHOD IsEmpty(int32* out) override;
  KEL_METHOD IsRoot(int32* out) override;
  KEL_METHOD IsUNC(int32* out) override;
  KEL_METHOD IsPrefixOf(IPath* other, int32* out) override;
  KEL_METHOD MakeAbsolute(IPath** out) override;
  KEL_METHOD MakeRelative(IPath** out) override;
  KEL_METHOD SetUNC(int32 unc, IPath** out) override;
  KEL_METHOD Equals(IPath* other, int32* out) override;
  KEL_METHOD GetHash(uint32* out) override;
  KEL_METHOD Clone(IPath** out) override;
  KEL_METHOD AppendText(const qvStringContainer* text, IPath** out) override;
  KEL_METHOD Append(IPath* other, IPath** out) override;
  KEL_METHOD GetSegmentCount(int32* out) override;
  KEL_METHOD GetSegment(int32 index, qvStringContainer* out) override;
  KEL_METHOD GetLastSegment(qvStringContainer* out) override;
  KEL_METHOD MatchingFirstSegments(IPath* other, int32* out) override;
  KEL_METHOD RemoveFirstSegments(int32 count, IPath** out) override;
  KEL_METHOD RemoveLastSegments(int32 count, IPath** out) override;
  KEL_METHOD UptoSegment(int32 count, IPath** out) override;
  KEL_METHOD GetLocalFile(int32 followLinks, qvILocalFile** out) override;
  KEL_METHOD GetString(qvStringContainer* out) override;
  KEL_METHOD GetNativeString(qvStringContainer* out) override;
  KEL_METHOD Reserved(void* argument) override;

  // IPathInit
  KEL_METHOD InitFromFile(qvILocalFile* file) override;
  KEL_METHOD InitFromString(const qvStringContainer* text) override;
  KEL_METHOD InitFromDeviceAndPath(const qvStringContainer* device,
                                   const qvStringContainer* path) override;

 private:
  ~Path() = default;

  void Initialise(PathParts parts);  // 0xC1F30002 when already initialised
  bool IsRootPath() const;
  uint32 FlagBits() const { return m_flags & kPathFlagBits; }
  IPath* Self();  // this, with a new reference
  IPath* AppendPath(IPath* other);
  IPath* RemoveLast(int32 count);

  PathParts m_parts;
  uint32 m_flags = 0;  // hash << 3 | flag bits
  bool m_initialised = false;
};

}  // namespace kelaux
