// qvWindowsRegKey: one open registry key. Every call goes to the wide
// registry function with the names as given on the NT family, and to the
// ANSI one with names converted through the code page elsewhere.
#include "registry/windows_reg_key.h"

#include <windows.h>

#include <new>
#include <vector>

#include "components/generic_constructor.h"
#include "conversions/utf_conversions.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "strings/string_ops.h"
#include "strings/string_types.h"

namespace kelcore {

namespace {

// -1 until the first key object decides it.
int32 g_wideCalls = -1;

// Platform id 2 is the NT family and 1 is Windows 95/98/Me, so 2 gives true and 1 gives false. A
// failed version query also gives false, which selects the ANSI calls.
bool PlatformIsNT() {
  OSVERSIONINFOA version{};
  // GetVersionExA rejects a structure whose size field is not filled in.
  version.dwOSVersionInfoSize = sizeof(version);
  return GetVersionExA(&version) && version.dwPlatformId > 1;
}

constexpr DWORD kProbeAccess = 0x00020000;     // read control only
constexpr DWORD kWatchFilter = 15;             // name, attributes, last-set, security
constexpr uint32 kWideNameUnits = 16383;       // longest value name
constexpr uint32 kAnsiValueNameBytes = 255;
constexpr uint32 kChildNameUnits = 256;
constexpr LONG kNotImplemented = 120;          // ERROR_CALL_NOT_IMPLEMENTED

// A name or path in the form the registry call takes: terminated UTF-16, or
// its native conversion.
class KeyName {
 public:
  // Fills one of the two forms, so the caller must read it back through the accessor that matches
  // the same `wide` flag; the other form stays empty.
  qvresult Init(const qvWStringContainer* name, bool wide) {
    if (!name) return KEL_E_POINTER;
    if (wide) return m_wide.Assign(name->m_data, name->m_length) ? KEL_OK : KEL_E_OUTOFMEMORY;
    return Utf16ToNative(name->m_data, name->m_length, m_native.Text());
  }
  const wchar_t* Wide() const { return m_wide.Data(); }
  const char* Native() const { return m_native.Data(); }

 private:
  WString m_wide;
  String m_native;
};

// The types ReadStringValue accepts. REG_EXPAND_SZ text is returned as stored, with its
// %variables% unexpanded.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Owns one key handle and, while watching, one event. Methods that work on the key return
// KEL_E_NOT_INITIALIZED until Open, Create or SetKey has supplied a handle, and again after Close.
class WindowsRegKey final : public qvIWindowsRegKey {
  KEL_DECL_PLAIN_REFCOUNT(WindowsRegKey)

 public:
  // The choice of call family is fixed for the object's lifetime; a later SetRegistryUsesWideCalls
  // affects objects made after it.
  WindowsRegKey() : m_wide(RegistryUsesWideCalls()) {}

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIWindowsRegKey>(this));
  }

  // Lends the handle: it stays owned by this object and becomes invalid once Close runs.
  KEL_METHOD GetKey(HKEY* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_key;
    return KEL_OK;
  }
  KEL_METHOD SetKey(HKEY key) override {
    // The watch was registered on the old handle, so it ends with the switch. The new handle will
    // be closed by Close or the destructor; the one it replaces is left open.
    StopWatching();
    m_key = key;
    return KEL_OK;
  }
  KEL_METHOD Close() override {
    StopWatching();
    if (m_key) RegCloseKey(m_key);
    // Clearing the handle makes a second Close harmless, which matters because Open, Create and
    // the destructor all call it.
    m_key = nullptr;
    return KEL_OK;
  }

  KEL_METHOD Open(HKEY root, const qvWStringContainer* path, uint32 access) override {
    // The old key goes first, so a failed Open leaves the object without a key. `root` must not be
    // this object's own handle, which is closed before the lambda uses it; OpenChild opens below
    // the current key instead.
    Close();
    return Guarded([&] {
      KeyName name;
      qvresult rv = name.Init(path, m_wide);
      if (KEL_FAILED(rv)) return rv;
      LONG r = m_wide ? RegOpenKeyExW(root, name.Wide(), 0, access, &m_key)
                      : RegOpenKeyExA(root, name.Native(), 0, access, &m_key);
      // Whatever a failed call left in m_key must not be closed later as if it were an open
      // handle.
      if (r != ERROR_SUCCESS) m_key = nullptr;
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }
  KEL_METHOD Create(HKEY root, const qvWStringContainer* path, uint32 access) override {
    Close();
    return Guarded([&] {
      KeyName name;
      qvresult rv = name.Init(path, m_wide);
      if (KEL_FAILED(rv)) return rv;
      // Opens the key if it exists and creates it otherwise, along with missing parents in the
      // path. The disposition is not requested, so the caller is not told which happened.
      LONG r = m_wide ? RegCreateKeyExW(root, name.Wide(), 0, nullptr, 0, access, nullptr, &m_key, nullptr)
                      : RegCreateKeyExA(root, name.Native(), 0, nullptr, 0, access, nullptr, &m_key, nullptr);
      if (r != ERROR_SUCCESS) m_key = nullptr;
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }

  KEL_METHOD OpenChild(const qvWStringContainer* path, uint32 access, qvIWindowsRegKey** out) override {
    return MakeChild(path, access, out, false);
  }
  KEL_METHOD CreateChild(const qvWStringContainer* path, uint32 access, qvIWindowsRegKey** out) override {
    return MakeChild(path, access, out, true);
  }

  KEL_METHOD GetChildCount(uint32* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    DWORD count = 0;
    // The ANSI call serves both modes, because a count involves no text to convert.
    if (RegQueryInfoKeyA(m_key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return KEL_E_UNEXPECTED;
    *out = count;
    return KEL_OK;
  }

  // Indexes run from 0 to the child count less one and can shift when children are added or
  // removed. An index past the end gives KEL_E_NOT_AVAILABLE.
  KEL_METHOD GetChildName(uint32 index, qvWStringContainer* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    return Guarded([&] {
      // On entry this is the buffer's room including the terminator; on success the call replaces
      // it with the name's length without it.
      DWORD length = kChildNameUnits;
      if (m_wide) {
        wchar_t name[kChildNameUnits];
        if (RegEnumKeyExW(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
          return KEL_E_NOT_AVAILABLE;
        return Assign(*out, name, length) ? KEL_OK : KEL_E_OUTOFMEMORY;
      }
      char name[kChildNameUnits];
      if (RegEnumKeyExA(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return KEL_E_NOT_AVAILABLE;
      return NativeToUtf16(name, length, *out);
    });
  }

  KEL_METHOD HasChild(const qvWStringContainer* path, bool* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    *out = false;
    return Guarded([&] {
      KeyName name;
      // A name that cannot be prepared, a null one included, answers false with KEL_OK, where the
      // other methods return the error.
      if (KEL_FAILED(name.Init(path, m_wide))) return KEL_OK;
      // Existence is tested by opening the child with minimal rights, so a child that refuses even
      // those is reported as absent. The probe handle is closed at once.
      HKEY probe = nullptr;
      LONG r = m_wide ? RegOpenKeyExW(m_key, name.Wide(), 0, kProbeAccess, &probe)
                      : RegOpenKeyExA(m_key, name.Native(), 0, kProbeAccess, &probe);
      if (r == ERROR_SUCCESS) {
        *out = true;
        RegCloseKey(probe);
      }
      return KEL_OK;
    });
  }

  KEL_METHOD GetValueCount(uint32* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    DWORD count = 0;
    if (RegQueryInfoKeyA(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return KEL_E_UNEXPECTED;
    *out = count;
    return KEL_OK;
  }

  KEL_METHOD GetValueName(uint32 index, qvWStringContainer* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    // The name buffers are vectors that may throw std::bad_alloc; Guarded turns that into
    // KEL_E_OUTOFMEMORY.
    return Guarded([&] { return m_wide ? WideValueName(index, out) : AnsiValueName(index, out); });
  }

  KEL_METHOD HasValue(const qvWStringContainer* name, bool* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    *out = false;
    return Guarded([&] {
      KeyName value;
      // With no type, data or size requested, the query tests just whether the value exists.
      if (KEL_SUCCEEDED(value.Init(name, m_wide))) *out = Query(value, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      return KEL_OK;
    });
  }

  KEL_METHOD RemoveChild(const qvWStringContainer* path) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    return Guarded([&] {
      KeyName name;
      qvresult rv = name.Init(path, m_wide);
      if (KEL_FAILED(rv)) return rv;
      // On the NT family this call refuses a key that still has children, so a tree has to be
      // removed from its leaves upward.
      LONG r = m_wide ? RegDeleteKeyW(m_key, name.Wide()) : RegDeleteKeyA(m_key, name.Native());
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }

  KEL_METHOD RemoveValue(const qvWStringContainer* name) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    return Guarded([&] {
      KeyName value;
      qvresult rv = value.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      LONG r = m_wide ? RegDeleteValueW(m_key, value.Wide()) : RegDeleteValueA(m_key, value.Native());
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }

  KEL_METHOD GetValueType(const qvWStringContainer* name, uint32* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    return Guarded([&] {
      KeyName value;
      qvresult rv = value.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      DWORD type = 0;
      if (Query(value, &type, nullptr, nullptr) != ERROR_SUCCESS) return KEL_E_FAIL;
      *out = type;
      return KEL_OK;
    });
  }

  KEL_METHOD ReadStringValue(const qvWStringContainer* name, qvWStringContainer* out) override;

  KEL_METHOD ReadIntValue(const qvWStringContainer* name, uint32* out) override {
    // sizeof does not evaluate its operand, so a null `out` is not dereferenced here;
    // ReadFixedSize rejects it.
    return ReadFixedSize(name, out, sizeof(*out));
  }
  KEL_METHOD ReadInt64Value(const qvWStringContainer* name, uint64* out) override {
    return ReadFixedSize(name, out, sizeof(*out));
  }

  KEL_METHOD ReadBinaryValue(const qvWStringContainer* name, qvStringContainer* out) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    return Guarded([&] {
      KeyName value;
      qvresult rv = value.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      DWORD size = 0;
      // The first query asks for the size alone and the second fetches the data. If the value grew
      // in between, say from 10 bytes to 12, the second fails and the output is emptied.
      if (Query(value, nullptr, nullptr, &size) != ERROR_SUCCESS) return KEL_E_FAIL;
      if (!SetLength(*out, size)) return KEL_E_OUTOFMEMORY;
      if (!size) return KEL_OK;
      if (Query(value, nullptr, out->m_data, &size) != ERROR_SUCCESS) {
        MakeEmpty(*out);
        return KEL_E_FAIL;
      }
      SetLength(*out, size);  // the value may have shrunk meanwhile
      return KEL_OK;
    });
  }

  KEL_METHOD WriteStringValue(const qvWStringContainer* name, const qvWStringContainer* value) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!value) return KEL_E_POINTER;
    return Guarded([&] {
      KeyName valueName;
      qvresult rv = valueName.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      LONG r;
      if (m_wide) {
        WString text(value->m_data, value->m_length);
        // The WString constructor returns no status, so a length shorter than the source's is the
        // sign of a failed allocation.
        if (text.Length() != value->m_length) return KEL_E_OUTOFMEMORY;
        // The byte count includes the terminator, as REG_SZ data should: "ab" is stored as (2 + 1)
        // * 2 = 6 bytes here and as 3 bytes in the ANSI branch. ReadStringValue drops that
        // terminator again.
        r = RegSetValueExW(m_key, valueName.Wide(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.Data()),
                           (text.Length() + 1) * sizeof(char16));
      } else {
        String text;
        rv = Utf16ToNative(value->m_data, value->m_length, text.Text());
        if (KEL_FAILED(rv)) return rv;
        r = RegSetValueExA(m_key, valueName.Native(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.Data()),
                           text.Length() + 1);
      }
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }

  KEL_METHOD WriteIntValue(const qvWStringContainer* name, uint32 value) override {
    return Write(name, REG_DWORD, &value, sizeof(value));
  }
  KEL_METHOD WriteInt64Value(const qvWStringContainer* name, uint64 value) override {
    return Write(name, REG_QWORD, &value, sizeof(value));
  }
  KEL_METHOD WriteBinaryValue(const qvWStringContainer* name, const qvStringContainer* value) override {
    if (!value) return KEL_E_POINTER;
    return Write(name, REG_BINARY, value->m_data, value->m_length);
  }

  KEL_METHOD StartWatching(bool recurse) override {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    // An existing watch is kept as it is, including its recurse setting; to change that, call
    // StopWatching first.
    if (m_event) return KEL_OK;
    // Manual reset, initially unsignalled: a change stays visible until HasChanged replaces the
    // event.
    m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_event) return KEL_E_OUTOFMEMORY;
    // The final TRUE makes the call return at once and signal the event later. One registration
    // reports one change, and the key must have been opened with notify access.
    LONG r = RegNotifyChangeKeyValue(m_key, recurse, kWatchFilter, m_event, TRUE);
    if (r != ERROR_SUCCESS) {
      CloseHandle(m_event);
      m_event = nullptr;
      // Where the platform lacks change notification this still succeeds, but with no event:
      // IsWatching and HasChanged then answer false.
      return r == kNotImplemented ? KEL_OK : KEL_E_FAIL;
    }
    m_recurse = recurse;
    return KEL_OK;
  }

  KEL_METHOD StopWatching() override {
    if (m_event) CloseHandle(m_event);
    m_event = nullptr;
    return KEL_OK;
  }

  KEL_METHOD IsWatching(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_event != nullptr;
    return KEL_OK;
  }

  // Polls with a zero timeout, so it does not block. After a change the watch is renewed before
  // returning, so a caller that rereads the key afterwards will have changes made during the
  // reading reported by the next call.
  KEL_METHOD HasChanged(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_event && WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0;
    if (!*out) return KEL_OK;
    // A new watch needs a new event: the signalled one is closed first.
    StopWatching();
    // If renewal fails, its error is returned with *out already true and no watch left.
    return StartWatching(m_recurse);
  }

 private:
  ~WindowsRegKey() { Close(); }

  // The child is a separate object with its own handle, opened relative to this key, so closing
  // the parent later does not close it. On failure Release destroys it and *out stays null.
  qvresult MakeChild(const qvWStringContainer* path, uint32 access, qvIWindowsRegKey** out, bool create) {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    auto* child = new (std::nothrow) WindowsRegKey;
    if (!child) return KEL_E_OUTOFMEMORY;
    child->AddRef();
    qvresult rv = create ? child->Create(m_key, path, access) : child->Open(m_key, path, access);
    if (KEL_FAILED(rv)) {
      child->Release();
      return rv;
    }
    *out = child;
    return KEL_OK;
  }

  // Null arguments leave that part out of the answer. `size` is in bytes: the buffer's room on
  // entry, the value's size on return; with null data it just reports the size needed.
  LONG Query(const KeyName& name, DWORD* type, void* data, DWORD* size) {
    auto* bytes = static_cast<BYTE*>(data);
    return m_wide ? RegQueryValueExW(m_key, name.Wide(), nullptr, type, bytes, size)
                  : RegQueryValueExA(m_key, name.Native(), nullptr, type, bytes, size);
  }

  qvresult ReadFixedSize(const qvWStringContainer* name, void* out, DWORD size) {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    if (!out) return KEL_E_POINTER;
    // Zeroed first, so the caller reads 0 after any later failure.
    memset(out, 0, size);
    return Guarded([&] {
      KeyName value;
      qvresult rv = value.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      unsigned char data[8] = {};
      DWORD got = size;
      LONG r = Query(value, nullptr, data, &got);
      // The stored size must match exactly. Reading 4 bytes from an 8-byte value ends here, while
      // reading 8 from a 4-byte value succeeds with got = 4 and is turned away by the size check
      // below.
      if (r == ERROR_MORE_DATA) return KEL_E_UNEXPECTED;
      if (r != ERROR_SUCCESS) return KEL_E_FAIL;
      if (got != size) return KEL_E_UNEXPECTED;
      memcpy(out, data, size);
      return KEL_OK;
    });
  }

  // Shared by the integer and binary writers; `size` counts bytes.
  qvresult Write(const qvWStringContainer* name, DWORD type, const void* data, DWORD size) {
    if (!m_key) return KEL_E_NOT_INITIALIZED;
    return Guarded([&] {
      KeyName value;
      qvresult rv = value.Init(name, m_wide);
      if (KEL_FAILED(rv)) return rv;
      auto* bytes = static_cast<const BYTE*>(data);
      LONG r = m_wide ? RegSetValueExW(m_key, value.Wide(), 0, type, bytes, size)
                      : RegSetValueExA(m_key, value.Native(), 0, type, bytes, size);
      return r == ERROR_SUCCESS ? KEL_OK : KEL_E_FAIL;
    });
  }

  // The longest value name of the key, in characters, or 0.
  DWORD LongestValueName() {
    DWORD longest = 0;
    LONG r = m_wide ? RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &longest, nullptr, nullptr, nullptr)
                    : RegQueryInfoKeyA(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &longest, nullptr, nullptr, nullptr);
    // The 0 on failure makes both callers stop retrying, since the room computed from it is 1,
    // which their buffers already exceed.
    return r == ERROR_SUCCESS ? longest : 0;
  }

  // Names that do not fit the first buffer are read again with room for the
  // key's longest name.
  qvresult WideValueName(uint32 index, qvWStringContainer* out) {
    std::vector<wchar_t> name(kWideNameUnits);
    // The limit ends the loop even if other processes keep adding longer names between the calls.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Set anew on each pass, because the call overwrites it.
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumValueW(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_SUCCESS) return Assign(*out, name.data(), length) ? KEL_OK : KEL_E_OUTOFMEMORY;
      if (r != ERROR_MORE_DATA) break;
      DWORD longest = LongestValueName();
      // If the buffer already had room for the longest name, another try would not help. A
      // 16383-unit name does not fit the first buffer with its terminator; 16383 + 1 exceeds
      // 16383, so the buffer grows to 16384 and the next pass succeeds.
      if (longest + 1 <= name.size()) break;
      name.resize(longest + 1);
    }
    return KEL_E_NOT_AVAILABLE;
  }

  qvresult AnsiValueName(uint32 index, qvWStringContainer* out) {
    std::vector<char> name(kAnsiValueNameBytes);
    for (int attempt = 0; attempt < 3; ++attempt) {
      DWORD length = static_cast<DWORD>(name.size());
      LONG r = RegEnumValueA(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_SUCCESS) return NativeToUtf16(name.data(), length, *out);
      if (r != ERROR_MORE_DATA) break;
      // Characters of the longest name, each up to two bytes in the code page.
      DWORD longest = 2 * LongestValueName() + 1;
      // With a longest name of 200 characters the room needed is 2 * 200 + 1 = 401 bytes, so the
      // 255-byte buffer grows; with 100 it is 201 and the loop gives up.
      if (longest <= name.size()) break;
      name.resize(longest);
    }
    return KEL_E_NOT_AVAILABLE;
  }

  const bool m_wide;
  HKEY m_key = nullptr;
  HANDLE m_event = nullptr;  // set while watching
  // The setting of the last successful StartWatching, kept so that HasChanged can renew the watch
  // with it.
  bool m_recurse = false;
};

qvresult __stdcall WindowsRegKey::ReadStringValue(const qvWStringContainer* name, qvWStringContainer* out) {
  if (!m_key) return KEL_E_NOT_INITIALIZED;
  if (!out) return KEL_E_POINTER;
  return Guarded([&] {
    KeyName value;
    qvresult rv = value.Init(name, m_wide);
    if (KEL_FAILED(rv)) return rv;
    DWORD type = 0, size = 0;
    if (Query(value, &type, nullptr, &size) != ERROR_SUCCESS) return KEL_E_FAIL;
    if (!IsStringType(type)) return KEL_E_UNEXPECTED;
    // UTF-16 data with an odd number of bytes cannot be split into whole units.
    if (m_wide && size % sizeof(char16)) return KEL_E_UNEXPECTED;
    if (!size) {
      MakeEmpty(*out);
      return KEL_OK;
    }
    // Read whole; one terminating zero unit is dropped when the data has it.
    if (m_wide) {
      uint32 units = size / sizeof(char16);
      if (!SetLength(*out, units)) return KEL_E_OUTOFMEMORY;
      // Another process may rewrite the value between the two queries, so the type and the even
      // size are checked again on what was actually read.
      if (Query(value, &type, out->m_data, &size) != ERROR_SUCCESS || !IsStringType(type) ||
          size % sizeof(char16)) {
        MakeEmpty(*out);
        return KEL_E_FAIL;
      }
      units = size / sizeof(char16);
      // "ab" stored with its terminator is 6 bytes, 3 units, and comes back as 2. Text stored
      // without one keeps its length, and zeros inside a REG_MULTI_SZ list remain.
      if (units && out->m_data[units - 1] == 0) --units;
      SetLength(*out, units);
      return KEL_OK;
    }
    String native;
    if (!native.SetLength(size)) return KEL_E_OUTOFMEMORY;
    char* data = native.MakeWritable();
    if (!data || Query(value, &type, data, &size) != ERROR_SUCCESS || !IsStringType(type)) return KEL_E_FAIL;
    // `size` is now what the second query returned and may be 0, hence the test before indexing.
    if (size && data[size - 1] == 0) --size;
    return NativeToUtf16(data, size, *out);
  });
}

}  // namespace

bool RegistryUsesWideCalls() {
  // Decided once and then cached; a value set beforehand is not negative, so the platform is not
  // asked.
  if (g_wideCalls < 0) g_wideCalls = PlatformIsNT() ? 1 : 0;
  return g_wideCalls == 1;
}

void SetRegistryUsesWideCalls(bool wide) { g_wideCalls = wide ? 1 : 0; }

qvresult __cdecl WindowsRegKeyConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<WindowsRegKey>(outer, iid, out);
}

}  // namespace kelcore
