/*
 * Turns short string keys into files and folders, and two list keys into enumerators of folders
 * that exist. Single answers are built on the application folder, which is looked up once and
 * cached, or on a product folder under the user's application data, which is made on demand. The
 * base locations come from the directory service the provider holds; without it those keys fail. A
 * list walks the folders of an environment text first and then calls back into the provider's own
 * GetFile for a fixed set of keys, finding each entry only when the caller asks for it.
 */
#include "services/app_file_locations.h"

#include <string.h>
#include <windows.h>

#include <new>
#include <string>

#include "kel/enumerator.h"
#include "kel/file.h"
#include "services/location_files.h"
#include "services/system_locations.h"

namespace kelcore {
namespace {

const char16 kProductFolder[] = L"Quorbel";
// The leading zero makes these octal permission bits: in the usual convention 0700 is for the
// owner alone, while 0775 also lets the group write and others read.
const uint32 kProductFolderMode = 0700;
const uint32 kProfilesFolderMode = 0775;

// The two search-path variables, read once for the process; unset is empty.
const std::wstring& PluginPathText() {
  // The static is filled by the first caller and then stays for the process, so later changes to
  // the variable are not seen. PathListEnumerator depends on that lifetime, as it keeps a
  // reference to the text.
  static const std::wstring text = [] {
    std::wstring t;
    EnvironmentText(L"QRB_PLUGIN_PATH", t);
    return t;
  }();
  return text;
}

const std::wstring& SearchEnginePathText() {
  static const std::wstring text = [] {
    std::wstring t;
    EnvironmentText(L"QRB_SEARCH_ENGINE_PATH", t);
    return t;
  }();
  return text;
}

// Folders of a ";"-separated path text that exist, then the provider's
// answers for a list of keys that exist.
class PathListEnumerator final : public qvIEnumerator {
  KEL_DECL_ATOMIC_REFCOUNT(PathListEnumerator)

 public:
  // The text and keys are not copied, so both must outlive the enumerator; a temporary string here
  // would dangle. The provider is kept alive by the reference taken below.
  PathListEnumerator(qvIDirectoryProvider* provider, const std::wstring& text,
                     const char* const* keys)
      : m_provider(provider), m_text(text), m_keys(keys) {
    m_provider->AddRef();
  }

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIEnumerator>(this));
  }

  // Asking does not consume anything: Prepare keeps the entry it finds in m_next, and repeated
  // calls return the same answer until GetNext takes it.
  KEL_METHOD HasMoreElements(bool* out) override {
    if (!out) return KEL_E_POINTER;
    return Guarded([&] {
      *out = Prepare();
      return KEL_OK;
    });
  }

  KEL_METHOD GetNext(qvIBase** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      // Going past the end is a failure with a null *out, not a success without an element.
      if (!Prepare()) return KEL_E_FAIL;
      *out = m_next;
      // The reference held in m_next passes to the caller, so it is forgotten here without a
      // Release.
      m_next = nullptr;
      return KEL_OK;
    });
  }

 private:
  ~PathListEnumerator() {
    if (m_next) m_next->Release();
    m_provider->Release();
  }

  // Whether a next entry is held, finding one when none is.
  bool Prepare() {
    // For "C:\a;;D:\b" the cursor goes 0, 5, 6, 11: the empty piece at 5 is skipped, and 11 is
    // past the size of 10, which ends the loop. The cursor moves on before the piece is tried, so
    // a bad piece is never tried twice.
    while (!m_next && m_cursor < m_text.size()) {
      size_t end = m_text.find(L';', m_cursor);
      if (end == std::wstring::npos) end = m_text.size();
      const std::wstring piece = m_text.substr(m_cursor, end - m_cursor);
      m_cursor = end + 1;
      InterfacePtr<qvIFile> file;
      if (!piece.empty() && NewLocationFile(piece, true, file.Receive()) >= 0 &&
          LocationExists(file.Get()))
        m_next = file.Detach();
    }
    // Reached with m_next still null only when the text is used up, so folders from the
    // environment come before the provider's. A key that fails or names a missing folder is passed
    // over.
    while (!m_next && m_keys && *m_keys) {
      bool persistent = true;
      InterfacePtr<qvIFile> file;
      if (m_provider->GetFile(*m_keys++, &persistent, file.Receive()) >= 0 &&
          LocationExists(file.Get()))
        m_next = file.Detach();
    }
    return m_next != nullptr;
  }

  qvIDirectoryProvider* m_provider;
  const std::wstring& m_text;  // one of the process's stored texts
  size_t m_cursor = 0;
  const char* const* m_keys;  // null-ended, static
  // An entry found but not yet handed out, with its reference owned here; the destructor releases
  // it if nobody takes it.
  qvIFile* m_next = nullptr;
};

// The order here is the order of the entries: the user's plugins come before the application's,
// but the application's search plugins come before the user's. The null ends the walk in Prepare.
const char* const kPluginListKeys[] = {"UserPlugins", "APlugns", nullptr};
const char* const kSearchPluginListKeys[] = {"SrchPlugns", "UsrSrchPlugns", nullptr};

bool IsKey(const char* key, const char* name) { return strcmp(key, name) == 0; }

}  // namespace

AppFileLocationProvider::~AppFileLocationProvider() {
  if (m_applicationFolder) m_applicationFolder->Release();
}

qvresult AppFileLocationProvider::QueryInterface(const qvID& iid, void** out) {
  // The second entry answers for the plain provider's ID with the list provider's pointer, so one
  // object serves callers of either interface.
  return QueryInterfaceOf(this, iid, out, Iface<qvIDirectoryListProvider>(this),
                          IfaceAs<qvIDirectoryListProvider>(qvIDirectoryProvider::kIID, this));
}

qvresult AppFileLocationProvider::ServiceLocation(const char* key, qvIFile** out) {
  *out = nullptr;
  if (!m_service) return KEL_E_FAIL;
  return m_service->Get(key, qvIFile::kIID, reinterpret_cast<void**>(out));
}

qvresult AppFileLocationProvider::ApplicationFolder(qvIFile** out) {
  *out = nullptr;
  if (!m_applicationFolder) {
    InterfacePtr<qvIFile> folder;
    // The second key is tried only if the first one fails. A success that yields no file is caught
    // by the null check that follows.
    if (ServiceLocation("XCurProcD", folder.Receive()) < 0 &&
        ServiceLocation("CurProcD", folder.Receive()) < 0)
      return KEL_E_FAIL;
    if (!folder) return KEL_E_FAIL;
    // Another thread may have filled it meanwhile; the first one stays.
    qvIFile* mine = folder.Detach();
    // The pointer is stored only if the member is still null. A thread that loses the race
    // releases its own copy, and both go on with the stored one.
    if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_applicationFolder),
                                          mine, nullptr) != nullptr)
      mine->Release();
  }
  // Callers get a clone, so changing their file cannot alter the cached folder.
  return m_applicationFolder->Clone(out);
}

qvresult AppFileLocationProvider::ApplicationFolderWith(const char16* const* names, qvIFile** out) {
  InterfacePtr<qvIFile> folder;
  qvresult rv = ApplicationFolder(folder.Receive());
  if (rv < 0) return rv;
  return CloneWithNames(folder.Get(), names, out);
}

qvresult AppFileLocationProvider::ProductDataFolder(bool local, qvIFile** out) {
  *out = nullptr;
  InterfacePtr<qvIFile> base;
  // The base must already exist; only the product folder below it is ever created here.
  if (ServiceLocation(local ? "LocalAppData" : "AppData", base.Receive()) < 0 || !base ||
      !LocationExists(base.Get()))
    return KEL_E_FAIL;

  // Nothing of ours is ever made inside the Windows folder.
  InterfacePtr<qvIFile> windows;
  // If the Windows folder cannot be found, the check is skipped and the work goes on.
  if (ServiceLocation("WinD", windows.Receive()) >= 0 && windows) {
    bool same = false;
    bool inside = false;
    // Both flags start false, so a comparison that fails without writing its flag counts as "no".
    windows->Equals(base.Get(), &same);
    windows->Contains(base.Get(), true, &inside);
    if (same || inside) return KEL_E_FAIL;
  }

  InterfacePtr<qvIFile> folder;
  qvresult rv = CloneWithName(base.Get(), kProductFolder, folder.Receive());
  if (rv < 0) return rv;
  if (!LocationExists(folder.Get())) {
    rv = folder->Create(KEL_FILE_DIRECTORY_TYPE, kProductFolderMode);
    if (rv < 0) return rv;
  }
  *out = folder.Detach();
  return KEL_OK;
}

// On failure *out is left as it was; GetFile has already set it to null before coming here.
qvresult AppFileLocationProvider::ProfilesFolder(bool local, qvIFile** out) {
  InterfacePtr<qvIFile> data;
  qvresult rv = ProductDataFolder(local, data.Receive());
  if (rv < 0) return rv;
  InterfacePtr<qvIFile> folder;
  rv = CloneWithName(data.Get(), L"Profiles", folder.Receive());
  if (rv < 0) return rv;
  if (!LocationExists(folder.Get())) {
    rv = folder->Create(KEL_FILE_DIRECTORY_TYPE, kProfilesFolderMode);
    if (rv < 0) return rv;
  }
  *out = folder.Detach();
  return KEL_OK;
}

qvresult AppFileLocationProvider::GetFile(const char* key, bool* persistent, qvIFile** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!key) return KEL_E_INVALIDARG;
  // Set before the key is looked at, so it is true even when the key turns out to be unknown.
  if (persistent) *persistent = true;
  return Guarded([&]() -> qvresult {
    static const char16* const kDefaults[] = {L"defaults", nullptr};
    static const char16* const kDefaultPrefs[] = {L"defaults", L"pref", nullptr};
    static const char16* const kDefaultProfile[] = {L"defaults", L"profile", nullptr};
    static const char16* const kRes[] = {L"res", nullptr};
    static const char16* const kChrome[] = {L"chrome", nullptr};
    static const char16* const kPlugins[] = {L"plugins", nullptr};
    static const char16* const kSearchPlugins[] = {L"searchplugins", nullptr};
    // Holds just the terminator, so "QVAClnupD" adds no name to the application folder.
    static const char16* const kNothing[] = {nullptr};

    if (IsKey(key, "AppRegD")) return ProductDataFolder(false, out);
    // Asking for this file has a side effect: ProductDataFolder creates the folder when it is
    // missing. The file itself is only named.
    if (IsKey(key, "AppRegF")) {
      InterfacePtr<qvIFile> data;
      qvresult rv = ProductDataFolder(false, data.Receive());
      return rv < 0 ? rv : CloneWithName(data.Get(), L"registry.dat", out);
    }
    if (IsKey(key, "DefRt")) return ApplicationFolderWith(kDefaults, out);
    if (IsKey(key, "PrfDef")) return ApplicationFolderWith(kDefaultPrefs, out);
    if (IsKey(key, "profDef") || IsKey(key, "ProfDefNoLoc"))
      return ApplicationFolderWith(kDefaultProfile, out);
    // The two keys differ only in their base: false builds on "AppData", true on "LocalAppData".
    if (IsKey(key, "DefProfRt")) return ProfilesFolder(false, out);
    if (IsKey(key, "DefProfLRt")) return ProfilesFolder(true, out);
    if (IsKey(key, "ARes")) return ApplicationFolderWith(kRes, out);
    if (IsKey(key, "AChrom")) return ApplicationFolderWith(kChrome, out);
    if (IsKey(key, "APlugns")) return ApplicationFolderWith(kPlugins, out);
    if (IsKey(key, "EnvPlugins")) {
      std::wstring path;
      // Read afresh on each call, unlike the stored text behind "APluginsDL", so a later change to
      // the variable shows up here.
      if (!EnvironmentText(L"QRB_PLUGIN_PATH", path)) return KEL_E_FAIL;
      return NewLocationFile(path, true, out);
    }
    if (IsKey(key, "UserPlugins")) {
      InterfacePtr<qvIFile> data;
      qvresult rv = ProductDataFolder(false, data.Receive());
      return rv < 0 ? rv : CloneWithName(data.Get(), L"plugins", out);
    }
    if (IsKey(key, "SrchPlugns")) return ApplicationFolderWith(kSearchPlugins, out);
    if (IsKey(key, "UsrSrchPlugns")) {
      InterfacePtr<qvIFile> profile;
      qvresult rv = ServiceLocation("ProfD", profile.Receive());
      if (rv < 0) return rv;
      // The service can succeed without giving a file, so the pointer is tested as well as the
      // result.
      return profile ? CloneWithName(profile.Get(), L"searchplugins", out) : KEL_E_FAIL;
    }
    if (IsKey(key, "QVAClnupD")) return ApplicationFolderWith(kNothing, out);
    return KEL_E_FAIL;
  });
}

qvresult AppFileLocationProvider::GetFiles(const char* key, qvIEnumerator** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!key) return KEL_E_INVALIDARG;
  return Guarded([&]() -> qvresult {
    const std::wstring* text = nullptr;
    const char* const* keys = nullptr;
    if (IsKey(key, "APluginsDL")) {
      text = &PluginPathText();
      keys = kPluginListKeys;
    } else if (IsKey(key, "SrchPluginsDL")) {
      text = &SearchEnginePathText();
      keys = kSearchPluginListKeys;
    } else {
      // Only the two list keys are known here; a key that GetFile accepts, such as "APlugns",
      // fails.
      return KEL_E_FAIL;
    }
    auto* list = new (std::nothrow) PathListEnumerator(this, *text, keys);
    if (!list) return KEL_E_OUTOFMEMORY;
    // The count starts at 0, so this first reference is the one the caller receives and must
    // release.
    list->AddRef();
    *out = list;
    return KEL_OK;
  });
}

}  // namespace kelcore
