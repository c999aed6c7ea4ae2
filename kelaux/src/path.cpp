/*
 * Implements the immutable path value. Initialise fills the parts once; after that, an operation
 * that changes something works on separate parts and wraps them in a new object with Make, while
 * Self returns this object when nothing would change. m_flags packs the flags into its low three
 * bits and the hash above them, so it must be set together with m_parts. Other paths are read
 * through IPath, mostly by PartsOf, so they need not be of this class. Helpers throw, and
 * KEL::Guarded around the method bodies turns that into a result code.
 */
#include "path_object.h"

#include <utility>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/component_table.h"
#include "kelhelpers/components.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"
#include "path.h"
#include "root_path.h"

namespace kelaux {

namespace {

// Copies by length, so the text needs no terminating zero. A null container throws KEL_E_POINTER,
// which is how WithDevice, AddExtension and AppendText refuse a null text.
std::string TextOf(const qvStringContainer* text) {
  if (!text) KEL::ThrowComError(KEL_E_POINTER);
  const char* data = nullptr;
  uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
  return std::string(data, length);
}

// Replaces the text of the caller's container; the string exports report no
// failure, so a text that did not arrive whole is out of memory.
void AssignText(qvStringContainer* out, const std::string& text) {
  KEL_StringSetData(out, text.data(), static_cast<uint32>(text.size()));
  if (KEL_StringGetLength(out) != text.size()) KEL::ThrowBadAlloc();
}

// The parts of any IPath, read through its interface.
PathParts PartsOf(IPath* path) {
  PathParts parts;
  KEL::LocalString device;
  KEL::CheckResult(path->GetDevice(device.Ptr()));
  parts.m_device.assign(device.Data(), device.Length());
  uint32 hash = 0;
  KEL::CheckResult(path->GetHash(&hash));
  int32 trailing = 0;
  KEL::CheckResult(path->HasTrailingSlash(&trailing));
  // GetHash leaves the absolute and UNC flags in the low bits of its value but clears the trailing
  // slash, which therefore has to be asked for separately.
  parts.m_bits = (hash & (kPathAbsolute | kPathUNC)) | (trailing ? kPathTrailingSlash : 0);
  int32 count = 0;
  KEL::CheckResult(path->GetSegmentCount(&count));
  parts.m_segments.reserve(count > 0 ? count : 0);
  for (int32 i = 0; i < count; ++i) {
    KEL::LocalString segment;
    KEL::CheckResult(path->GetSegment(i, segment.Ptr()));
    parts.m_segments.emplace_back(segment.Data(), segment.Length());
  }
  return parts;
}

// Frees a container made by a converter when the scope ends.
struct WideFree {
  // Only a reference is kept, so the container must be declared before its guard; it is then still
  // there when the guard's destructor runs.
  qvWStringContainer& m_container;
  ~WideFree() { KEL::FreeWideString(m_container); }
};
struct TextFree {
  qvStringContainer& m_container;
  ~TextFree() { KEL::FreeString(m_container); }
};

// Must run before a count or index is cast to size_t, where -1 would turn into a huge number and
// pass for one past the end.
void RefuseNegative(int32 value) {
  if (value < 0) KEL::ThrowInvalidArg();
}

}  // namespace

// Gives a fresh path the hash of empty parts, so it behaves as an empty relative path until it is
// initialised. m_initialised stays false, which lets one InitFrom call follow.
Path::Path() { m_flags = PathHash(m_parts) << 3; }

// The result carries one reference for the caller, just as Self's does, so a method can store
// either in *out.
IPath* Path::Make(PathParts parts) {
  Path* path = new Path;
  path->Initialise(std::move(parts));
  path->AddRef();
  return path;
}

void Path::Initialise(PathParts parts) {
  if (m_initialised) KEL::ThrowComError(KEL_E_ALREADY_INITIALIZED);
  // Taken before the move below, which leaves `parts` without its texts.
  uint32 hash = PathHash(parts);
  m_parts = std::move(parts);
  m_flags = (hash << 3) | (m_parts.m_bits & kPathFlagBits);
  m_initialised = true;
}

// The flags must be exactly absolute, so a UNC path without segments is not a root. The device is
// not looked at: "C:" with the absolute flag and no segments is a root too.
bool Path::IsRootPath() const {
  if (static_cast<const IPath*>(this) == SharedRootPath()) return true;
  return m_parts.m_segments.empty() && FlagBits() == kPathAbsolute;
}

IPath* Path::Self() {
  AddRef();
  return this;
}

qvresult Path::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IPath>(this), KEL::Iface<IPathInit>(this)});
}

qvresult Path::GetDevice(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] { AssignText(out, m_parts.m_device); });
}

qvresult Path::WithDevice(const qvStringContainer* device, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    std::string text = TextOf(device);
    if (text == m_parts.m_device) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    parts.m_device = std::move(text);
    *out = Make(std::move(parts));
  });
}

qvresult Path::GetExtension(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    std::string extension;
    // "a.tar.gz" gives "gz". A name without a dot and one that ends in a dot both give an empty
    // text, and RemoveExtension leaves both unchanged.
    if (!(FlagBits() & kPathTrailingSlash) && !m_parts.m_segments.empty()) {
      const std::string& last = m_parts.m_segments.back();
      size_t dot = last.rfind('.');
      if (dot != std::string::npos) extension = last.substr(dot + 1);
    }
    AssignText(out, extension);
  });
}

qvresult Path::AddExtension(const qvStringContainer* extension, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    std::string text = TextOf(extension);
    // Without a last segment, or with a slash after it, there is no file name to extend, so the
    // path comes back as it is.
    if (m_parts.m_segments.empty() || (FlagBits() & kPathTrailingSlash)) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    parts.m_segments.back() += "." + text;
    *out = Make(std::move(parts));
  });
}

qvresult Path::RemoveExtension(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    KEL::LocalString extension;
    KEL::CheckResult(GetExtension(extension.Ptr()));
    if (extension.Length() == 0) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    std::string& last = parts.m_segments.back();
    // The extension holds no dot itself, so this finds the last dot and cuts from there:
    // "a.tar.gz" becomes "a.tar".
    last.erase(last.rfind("." + std::string(extension.Data(), extension.Length())));
    *out = Make(std::move(parts));
  });
}

qvresult Path::HasTrailingSlash(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = (FlagBits() & kPathTrailingSlash) ? 1 : 0;
  return KEL_OK;
}

qvresult Path::AddTrailingSlash(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    if ((FlagBits() & kPathTrailingSlash) || IsRootPath()) {
      *out = Self();
      return;
    }
    PathParts parts;
    parts.m_device = m_parts.m_device;
    if (m_parts.m_segments.empty()) {
      parts.m_bits = kPathAbsolute;  // "/" on this device
    } else {
      parts.m_bits = FlagBits() | kPathTrailingSlash;
      parts.m_segments = m_parts.m_segments;
    }
    *out = Make(std::move(parts));
  });
}

qvresult Path::RemoveTrailingSlash(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    if (!(FlagBits() & kPathTrailingSlash)) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    parts.m_bits &= kPathAbsolute | kPathUNC;
    *out = Make(std::move(parts));
  });
}

qvresult Path::IsAbsolute(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = (FlagBits() & kPathAbsolute) ? 1 : 0;
  return KEL_OK;
}

// The root has no segments either, but its flags are exactly absolute, so it does not count as
// empty.
qvresult Path::IsEmpty(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = (m_parts.m_segments.empty() && FlagBits() != kPathAbsolute) ? 1 : 0;
  return KEL_OK;
}

qvresult Path::IsRoot(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = IsRootPath() ? 1 : 0;
  return KEL_OK;
}

// The flag alone is not enough: a path that has a device is not reported as UNC, even when the bit
// is set.
qvresult Path::IsUNC(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = (m_parts.m_device.empty() && (FlagBits() & kPathUNC)) ? 1 : 0;
  return KEL_OK;
}

qvresult Path::IsPrefixOf(IPath* other, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  if (!other) return KEL_OK;
  return KEL::Guarded([&] {
    PathParts theirs = PartsOf(other);
    if (theirs.m_device != m_parts.m_device) return;
    const std::vector<std::string>& mine = m_parts.m_segments;
    bool root = IsRootPath();
    // An empty path that is not the root is a prefix of every path on the same device.
    if (mine.empty() && !root) {
      *out = 1;
    } else if (root && (theirs.m_bits & kPathAbsolute)) {
      *out = 1;
    } else if (theirs.m_segments.size() >= mine.size()) {
      bool matching = true;
      // Whole segments are compared, not characters: a/b is a prefix of a/b/c but not of a/bc.
      for (size_t i = 0; i < mine.size() && matching; ++i) matching = mine[i] == theirs.m_segments[i];
      *out = matching ? 1 : 0;
    }
  });
}

qvresult Path::MakeAbsolute(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    if (FlagBits() & kPathAbsolute) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    parts.m_bits |= kPathAbsolute;
    // Only the first segment is tested, which relies on dot segments not standing behind ordinary
    // ones. A leading ".." has a meaning in a relative path, but has to be folded once the path is
    // absolute.
    if (!parts.m_segments.empty() && IsDotSegment(parts.m_segments.front())) FoldSegments(parts);
    *out = Make(std::move(parts));
  });
}

qvresult Path::MakeRelative(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    if (!(FlagBits() & kPathAbsolute)) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    // UNC goes together with absolute, as a UNC path is an absolute one; only the trailing slash
    // is kept.
    parts.m_bits &= kPathTrailingSlash;
    *out = Make(std::move(parts));
  });
}

qvresult Path::SetUNC(int32 unc, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    bool isUnc = m_parts.m_device.empty() && (FlagBits() & kPathUNC);
    if (isUnc == (unc != 0)) {
      *out = Self();
      return;
    }
    PathParts parts = m_parts;
    if (unc) {
      // UNC implies absolute and excludes a device, so switching it on sets both bits and clears
      // the device. Switching it off removes the UNC bit alone, and the path stays absolute.
      parts.m_bits |= kPathAbsolute | kPathUNC;
      parts.m_device.clear();
    } else {
      parts.m_bits &= ~kPathUNC;
    }
    *out = Make(std::move(parts));
  });
}

qvresult Path::Equals(IPath* other, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  if (!other) return KEL_OK;
  if (other == static_cast<IPath*>(this)) {
    *out = 1;
    return KEL_OK;
  }
  return KEL::Guarded([&] {
    uint32 theirHash = 0;
    KEL::CheckResult(other->GetHash(&theirHash));
    // Differing hashes settle the matter without reading the other path's texts. The value
    // compared also holds the absolute and UNC bits, so "/a" and "a" part here; the trailing slash
    // is masked out, as in GetHash.
    if (theirHash != (m_flags & ~kPathTrailingSlash)) return;
    PathParts theirs = PartsOf(other);
    const std::vector<std::string>& mine = m_parts.m_segments;
    if (theirs.m_segments.size() != mine.size()) return;
    for (size_t i = mine.size(); i > 0; --i) {
      if (mine[i - 1] != theirs.m_segments[i - 1]) return;
    }
    *out = 1;
  });
}

// The absolute and UNC bits stay in the value on purpose: PartsOf reads them from it, so changing
// this layout breaks every operation that takes another path.
qvresult Path::GetHash(uint32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_flags & ~kPathTrailingSlash;
  return KEL_OK;
}

qvresult Path::Clone(IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // Makes a separate object, unlike the operations that return this one when nothing changes.
  return KEL::Guarded([&] { *out = Make(m_parts); });
}

qvresult Path::AppendText(const qvStringContainer* text, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    std::string segment = TextOf(text);
    if (segment.find_first_of("/\\:") != std::string::npos) {
      // Make's reference passes to the pointer, which gives it up when the scope ends, also if
      // AppendPath throws.
      kelcore::InterfacePtr<IPath> parsed = kelcore::InterfacePtr<IPath>::Adopt(Make(ParsePathText(segment)));
      *out = AppendPath(parsed.Get());
    } else if (segment.empty() || segment == ".") {
      *out = Self();
    } else if (segment == "..") {
      *out = RemoveLast(1);
    } else {
      PathParts parts = m_parts;
      // The old slash now stands between two segments: "a/" with "b" gives "a/b", without one at
      // the end.
      parts.m_bits &= ~kPathTrailingSlash;
      parts.m_segments.push_back(std::move(segment));
      *out = Make(std::move(parts));
    }
  });
}

qvresult Path::Append(IPath* other, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] { *out = AppendPath(other); });
}

IPath* Path::AppendPath(IPath* other) {
  if (!other) return Self();
  PathParts theirs = PartsOf(other);
  // Nothing to add, so the other path's device and flags have no effect either.
  if (theirs.m_segments.empty()) return Self();
  kelcore::InterfacePtr<IPath> result;
  // Nothing of this path comes before the other's segments, so the result is the other path
  // without its absolute flag.
  if (m_parts.m_segments.empty() && !IsRootPath()) {
    KEL::CheckResult(other->MakeRelative(result.Receive()));
    return result.Detach();
  }
  // The other path moves onto this root: it takes this device, even an empty one, and becomes
  // absolute. "C:/" with "a/b" gives "C:/a/b".
  if (IsRootPath()) {
    kelcore::InterfacePtr<IPath> onDevice;
    KEL::LocalString device;
    AssignText(device.Ptr(), m_parts.m_device);
    KEL::CheckResult(other->WithDevice(device.Ptr(), onDevice.Receive()));
    KEL::CheckResult(onDevice->MakeAbsolute(result.Receive()));
    return result.Detach();
  }
  PathParts parts;
  parts.m_device = m_parts.m_device;
  // Whether the result is absolute or UNC comes from this path, the trailing slash from the
  // appended one, since its end is the new end.
  parts.m_bits = (FlagBits() & (kPathAbsolute | kPathUNC)) | (theirs.m_bits & kPathTrailingSlash);
  parts.m_segments = m_parts.m_segments;
  // Looked up before the segments are moved out in the loop below. With "/a/b" and "../c" the
  // joined list is a, b, .., c, and FoldSegments has to resolve it.
  bool fold = IsDotSegment(theirs.m_segments.front());
  for (std::string& segment : theirs.m_segments) parts.m_segments.push_back(std::move(segment));
  if (fold) FoldSegments(parts);
  return Make(std::move(parts));
}

qvresult Path::GetSegmentCount(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = static_cast<int32>(m_parts.m_segments.size());
  return KEL_OK;
}

qvresult Path::GetSegment(int32 index, qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    RefuseNegative(index);
    size_t at = static_cast<size_t>(index);
    AssignText(out, at < m_parts.m_segments.size() ? m_parts.m_segments[at] : std::string());
  });
}

qvresult Path::GetLastSegment(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    AssignText(out, m_parts.m_segments.empty() ? std::string() : m_parts.m_segments.back());
  });
}

qvresult Path::MatchingFirstSegments(IPath* other, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = 0;
  if (!other) return KEL_OK;
  return KEL::Guarded([&] {
    PathParts theirs = PartsOf(other);
    size_t count = 0;
    const std::vector<std::string>& mine = m_parts.m_segments;
    // Stops at the first difference, so a/b/c and a/b/d give 2, while a/b and x/b give 0. Device
    // and flags are not compared.
    while (count < mine.size() && count < theirs.m_segments.size() &&
           mine[count] == theirs.m_segments[count]) {
      ++count;
    }
    *out = static_cast<int32>(count);
  });
}

qvresult Path::RemoveFirstSegments(int32 count, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    RefuseNegative(count);
    if (count == 0) {
      *out = Self();
      return;
    }
    PathParts parts;
    parts.m_device = m_parts.m_device;
    // What is left no longer begins at the root, so the absolute and UNC flags are dropped:
    // "/a/b/c/" without its first segment is "b/c/". Removing all segments or more leaves an empty
    // path on the same device.
    if (static_cast<size_t>(count) < m_parts.m_segments.size()) {
      parts.m_bits = FlagBits() & kPathTrailingSlash;
      parts.m_segments.assign(m_parts.m_segments.begin() + count, m_parts.m_segments.end());
    }
    *out = Make(std::move(parts));
  });
}

qvresult Path::RemoveLastSegments(int32 count, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    RefuseNegative(count);
    *out = RemoveLast(count);
  });
}

IPath* Path::RemoveLast(int32 count) {
  if (count == 0) return Self();
  PathParts parts;
  parts.m_device = m_parts.m_device;
  size_t have = m_parts.m_segments.size();
  // The trailing slash survives while a segment remains: "/a/b/" less one is "/a/". With none left
  // it is dropped and "/a/" less one is "/"; a count beyond the segments gives the same.
  if (static_cast<size_t>(count) < have) {
    parts.m_bits = FlagBits();
    parts.m_segments.assign(m_parts.m_segments.begin(), m_parts.m_segments.end() - count);
  } else {
    parts.m_bits = FlagBits() & (kPathAbsolute | kPathUNC);
  }
  return Make(std::move(parts));
}

qvresult Path::UptoSegment(int32 count, IPath** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    RefuseNegative(count);
    if (static_cast<size_t>(count) >= m_parts.m_segments.size()) {
      *out = Self();
      return;
    }
    PathParts parts;
    parts.m_device = m_parts.m_device;
    // As in RemoveLast, no segment remains to carry a trailing slash, so "/a/b/" up to 0 is "/",
    // while up to 1 it is "/a/".
    if (count == 0) {
      parts.m_bits = FlagBits() & (kPathAbsolute | kPathUNC);
    } else {
      parts.m_bits = FlagBits();
      parts.m_segments.assign(m_parts.m_segments.begin(), m_parts.m_segments.begin() + count);
    }
    *out = Make(std::move(parts));
  });
}

qvresult Path::GetLocalFile(int32 followLinks, qvILocalFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL::Guarded([&] {
    KEL::LocalString native;
    AssignText(native.Ptr(), PrintPath(m_parts, '\\'));
    qvWStringContainer wide;
    KEL::Utf8ToWide(wide, native.Get());
    // Set up once the conversion has filled the container, and frees it even if making the file
    // object throws.
    WideFree freeWide{wide};
    *out = KEL::LocalFileFromPath(wide, followLinks != 0);
  });
}

qvresult Path::GetString(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] { AssignText(out, PrintPath(m_parts, '/')); });
}

qvresult Path::GetNativeString(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  return KEL::Guarded([&] { AssignText(out, PrintPath(m_parts, '\\')); });
}

qvresult Path::Reserved(void*) { return KEL_E_NOTIMPL; }

qvresult Path::InitFromFile(qvILocalFile* file) {
  if (!file) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    // Checked before the file is asked for its path, so a second initialisation reports this
    // rather than a failure of the file or the parser. Initialise would refuse it too, but only
    // after that work.
    if (m_initialised) KEL::ThrowComError(KEL_E_ALREADY_INITIALIZED);
    KEL::LocalWideString wide;
    KEL::CheckResult(file->GetPath(wide.Ptr()));
    qvStringContainer utf8;
    KEL::WideToUtf8(utf8, wide.Get());
    TextFree freeUtf8{utf8};
    std::string text(KEL_StringGetBuffer(&utf8), KEL_StringGetLength(&utf8));
    Initialise(ParsePathText(std::move(text)));
  });
}

qvresult Path::InitFromString(const qvStringContainer* text) {
  if (!text) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    if (m_initialised) KEL::ThrowComError(KEL_E_ALREADY_INITIALIZED);
    Initialise(ParsePathText(TextOf(text)));
  });
}

qvresult Path::InitFromDeviceAndPath(const qvStringContainer* device, const qvStringContainer* path) {
  if (!device || !path) return KEL_E_POINTER;
  return KEL::Guarded([&] {
    if (m_initialised) KEL::ThrowComError(KEL_E_ALREADY_INITIALIZED);
    PathParts parts;
    parts.m_device = TextOf(device);
    // Adds to the parts that already hold the device, whereas InitFromString leaves the whole
    // text, device included, to ParsePathText.
    ParsePathBody(TextOf(path), parts);
    Initialise(std::move(parts));
  });
}

}  // namespace kelaux

qvresult __cdecl PathConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<kelaux::Path>(outer, iid, out);
}
