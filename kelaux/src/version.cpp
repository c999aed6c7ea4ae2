/*
 * Keeps a version as one 32-bit word and converts it to and from parts and text. The top 8 bits
 * hold the major part, the next 8 the minor and the low 16 the build. Getters and setters shift
 * and mask that word, while Parse and SetParts rebuild it through VersionWord.
 */
#include "version.h"

#include <stdio.h>

#include <string>

#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"

// 1, 2, 3 gives 0x01020003. Oversized parts wrap instead of failing: minor 300 becomes 44. The
// major part needs no mask because the shift pushes its higher bits out.
uint32 VersionWord(uint32 major, uint32 minor, uint32 build) {
  return (major << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF);
}

qvresult Version::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IVersion>(this), KEL::Iface<IVersionInit>(this)});
}

qvresult Version::GetValue(uint32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_value;
  return KEL_OK;
}

qvresult Version::SetValue(uint32 value) {
  m_value = value;
  return KEL_OK;
}

qvresult Version::GetMajor(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = static_cast<int32>(m_value >> 24);
  return KEL_OK;
}

qvresult Version::SetMajor(int32 major) {
  m_value = (m_value & 0x00FFFFFFu) | ((static_cast<uint32>(major) & 0xFF) << 24);
  return KEL_OK;
}

qvresult Version::GetMinor(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = static_cast<int32>((m_value >> 16) & 0xFF);
  return KEL_OK;
}

qvresult Version::SetMinor(int32 minor) {
  // Clears only the minor byte, then fills it: 0x01020003 with minor 5 becomes 0x01050003. The
  // mask on the argument keeps a large or negative value from spilling into the major part.
  m_value = (m_value & 0xFF00FFFFu) | ((static_cast<uint32>(minor) & 0xFF) << 16);
  return KEL_OK;
}

qvresult Version::GetBuild(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = static_cast<int32>(m_value & 0xFFFF);
  return KEL_OK;
}

qvresult Version::SetBuild(int32 build) {
  m_value = (m_value & 0xFFFF0000u) | (static_cast<uint32>(build) & 0xFFFF);
  return KEL_OK;
}

qvresult Version::SetParts(int32 major, int32 minor, int32 build) {
  m_value = VersionWord(static_cast<uint32>(major), static_cast<uint32>(minor), static_cast<uint32>(build));
  return KEL_OK;
}

qvresult Version::Clone(IVersion** out) {
  // Asking for IVersion's own ID is what makes the cast of `out` valid.
  return KEL::ConstructComponent<Version>(nullptr, IVersion::kIID, reinterpret_cast<void**>(out), m_value);
}

// The result is the difference of the first parts that differ, not just -1, 0 or 1: 1.2.3 against
// 1.5.0 gives -3. The other version is read through its getters, so any IVersion will do, and a
// failing getter leaves `out` unwritten.
qvresult Version::Compare(IVersion* other, int32* out) {
  if (!out) return KEL_E_POINTER;
  if (!other) return KEL_E_POINTER;
  int32 major = 0, minor = 0, build = 0;
  qvresult rv = other->GetMajor(&major);
  if (KEL_SUCCEEDED(rv)) rv = other->GetMinor(&minor);
  if (KEL_SUCCEEDED(rv)) rv = other->GetBuild(&build);
  if (KEL_FAILED(rv)) return rv;
  int32 own = static_cast<int32>(m_value >> 24);
  if (own != major) {
    *out = own - major;
    return KEL_OK;
  }
  own = static_cast<int32>((m_value >> 16) & 0xFF);
  if (own != minor) {
    *out = own - minor;
    return KEL_OK;
  }
  *out = static_cast<int32>(m_value & 0xFFFF) - build;
  return KEL_OK;
}

qvresult Version::Parse(const qvStringContainer* text, char separator) {
  if (!text) return KEL_E_POINTER;
  try {
    char format[16];
    // With '.' as separator this builds "%u.%u.%u", which fits the buffer with its terminator.
    snprintf(format, sizeof format, "%%u%c%%u%c%%u", separator, separator);
    // sscanf needs terminated text, which the std::string copy provides.
    std::string source(KEL_StringGetBuffer(text), KEL_StringGetLength(text));
    unsigned int major = 0, minor = 0, build = 0;
    // Missing parts keep their zeros, so "2.5" is read as 2.5.0. Text after the third number is
    // ignored.
    int parts = sscanf(source.c_str(), format, &major, &minor, &build);
    // Not even a major part: the text is no version.
    if (parts < 1) return KEL_E_INVALIDARG;
    m_value = VersionWord(major, minor, build);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult Version::Format(char separator, qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  try {
    // The casts match %lu, since uint32 may be narrower than unsigned long.
    KEL::FormatString(*out, "%lu%c%lu%c%lu", static_cast<unsigned long>(m_value >> 24), separator,
                      static_cast<unsigned long>((m_value >> 16) & 0xFF), separator,
                      static_cast<unsigned long>(m_value & 0xFFFF));
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult __cdecl VersionConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<Version>(outer, iid, out);
}
