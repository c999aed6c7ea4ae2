// PathService: checks texts and makes paths; it keeps no state of its own.
#include <algorithm>

#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"
#include "path_object.h"
#include "path_service.h"
#include "root_path.h"

namespace kelaux {

namespace {

// Only '/', ':' and '\' are refused, so "." and ".." pass; an empty text does not.
bool IsValidSegmentText(const char* data, uint32 length) {
  if (length == 0) return false;
  const char* end = data + length;
  return std::find_if(data, end, [](char c) { return c == '/' || c == ':' || c == '\\'; }) == end;
}

// A fresh Path initialised by `init`; one reference for the caller.
template <class Init>
qvresult NewPath(IPath** out, Init&& init) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  try {
    Path* path = new Path;
    // A new Path has no references, so this one makes the function its sole holder. After a failed
    // init the Release gives it up and *out stays null; on success the same reference passes to
    // the caller.
    path->AddRef();
    qvresult rv = init(static_cast<IPathInit*>(path));
    if (KEL_FAILED(rv)) {
      path->Release();
      return rv;
    }
    *out = path;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

class PathService final : public IPathService {
  KEL_COMPONENT_REFCOUNT(PathService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IPathService>(this)});
  }

  KEL_METHOD IsValidPath(const qvStringContainer* text, int32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    if (!text) return KEL_E_POINTER;
    try {
      const char* data = nullptr;
      uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
      // Parsing comes first, so the device's colon is gone and backslashes are already '/' when
      // the segments are checked. "C:\a" leaves "a" and is valid; "C:a:b" leaves "a:b" and is not.
      // A text without segments, such as "" or "/", is valid because all_of holds for an empty
      // list.
      PathParts parts = ParsePathText(std::string(data, length));
      bool valid = std::all_of(parts.m_segments.begin(), parts.m_segments.end(),
                               [](const std::string& segment) {
                                 return IsValidSegmentText(segment.data(),
                                                           static_cast<uint32>(segment.size()));
                               });
      *out = valid ? 1 : 0;
      return KEL_OK;
    } catch (...) {
      return KEL::ResultFromException();
    }
  }

  // Checks the raw text without parsing it, so "a\b" is refused here although IsValidPath accepts
  // it as two segments.
  KEL_METHOD IsValidSegment(const qvStringContainer* text, int32* out) override {
    if (!out) return KEL_E_POINTER;
    *out = 0;
    if (!text) return KEL_E_POINTER;
    const char* data = nullptr;
    uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
    *out = IsValidSegmentText(data, length) ? 1 : 0;
    return KEL_OK;
  }

  KEL_METHOD GetRoot(IPath** out) override {
    if (!out) return KEL_E_POINTER;
    *out = SharedRootPath();
    // The root is only borrowed up to here; the AddRef below gives the caller a reference that
    // stays good after the module releases its own.
    if (!*out) return KEL_E_UNEXPECTED;  // the module is not loaded
    (*out)->AddRef();
    return KEL_OK;
  }

  // The three Create methods differ only in the init call they hand to NewPath, which checks out
  // and deals with failures for them.
  KEL_METHOD CreateFromFile(qvILocalFile* file, IPath** out) override {
    return NewPath(out, [&](IPathInit* path) { return path->InitFromFile(file); });
  }

  KEL_METHOD CreateFromString(const qvStringContainer* text, IPath** out) override {
    return NewPath(out, [&](IPathInit* path) { return path->InitFromString(text); });
  }

  KEL_METHOD CreateFromDeviceAndString(const qvStringContainer* device,
                                       const qvStringContainer* path, IPath** out) override {
    return NewPath(out, [&](IPathInit* fresh) { return fresh->InitFromDeviceAndPath(device, path); });
  }

  KEL_METHOD Reserved(void*, void** out) override {
    if (!out) return KEL_E_POINTER;
    return KEL_E_NOTIMPL;
  }

 private:
  ~PathService() = default;
};

}  // namespace

}  // namespace kelaux

qvresult __cdecl PathServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<kelaux::PathService>(outer, iid, out);
}
