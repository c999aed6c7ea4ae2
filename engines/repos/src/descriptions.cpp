/*
 * Implements two plain holders of settings, one describing a category and one describing an album,
 * which a caller fills in and reads back. Neither touches the database. Each object has its own
 * mutex, and every getter and setter runs its body through Locked, which also turns exceptions
 * into result codes. Text fields share the helpers GetText and SetText, while objects such as the
 * location and the cover are handed out through OutRef.
 */
#include "descriptions.h"

#include "kelhelpers/component_table.h"
#include "engines/values.h"
#include "image/image.h"
#include "kelaux/path.h"
#include "kelhelpers/guards.h"
#include "kelhelpers/interfaces.h"
#include "records.h"

namespace repos {
namespace {

// Throws instead of returning null, so a fully constructed object always has a mutex.
KEL_Mutex* NewLock() {
  KEL_Mutex* lock = KEL_MutexCreate();
  if (!lock) KEL::ThrowComError(KEL_E_OUTOFMEMORY);
  return lock;
}

// Taking the lock happens inside the try block, so a failure there also becomes a result code. If
// the body throws, the guard is destroyed before the handler runs.
template <class F>
qvresult Locked(KEL_Mutex* lock, F&& body) {
  try {
    KEL::MutexGuard guard(lock);
    guard.Lock();
    body();
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

// Hands out a held reference (null allowed).
template <class I>
void OutRef(const kelcore::InterfacePtr<I>& held, I** out) {
  // Must run under the object's lock, as it does in both album getters: otherwise another thread
  // could replace the held pointer between Get and AddRef.
  I*& slot = engines::Out(out);
  slot = held.Get();
  if (slot) slot->AddRef();
}

}  // namespace

qvresult __cdecl CategoryInfoConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<CategoryInfo>(outer, iid, out);
}

qvresult __cdecl AlbumInfoConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<AlbumInfo>(outer, iid, out);
}

CategoryInfo::CategoryInfo() : m_lock(NewLock()) {}
CategoryInfo::~CategoryInfo() { KEL::DestroyKelMutex(m_lock); }

qvresult CategoryInfo::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<ICategoryInfo>(this)});
}
// The field comes in by reference and is read only once the lock is held. The engines qualifier is
// needed, since the bare name would find the member SetText.
qvresult CategoryInfo::GetText(const std::string& field, qvStringContainer* out) {
  return Locked(m_lock, [&] { engines::SetText(out, field); });
}
qvresult CategoryInfo::SetText(std::string& field, const qvStringContainer* in) {
  return Locked(m_lock, [&] { field = engines::TextOf(in); });
}
qvresult CategoryInfo::GetName(qvStringContainer* name) { return GetText(m_name, name); }
qvresult CategoryInfo::SetName(const qvStringContainer* name) { return SetText(m_name, name); }
qvresult CategoryInfo::GetBrief(qvStringContainer* brief) { return GetText(m_brief, brief); }
qvresult CategoryInfo::SetBrief(const qvStringContainer* brief) { return SetText(m_brief, brief); }
qvresult CategoryInfo::GetPassword(qvStringContainer* password) { return GetText(m_password, password); }
qvresult CategoryInfo::SetPassword(const qvStringContainer* password) { return SetText(m_password, password); }
qvresult CategoryInfo::GetPasswordHint(qvStringContainer* hint) { return GetText(m_hint, hint); }
qvresult CategoryInfo::SetPasswordHint(const qvStringContainer* hint) { return SetText(m_hint, hint); }
qvresult CategoryInfo::GetAuthorizeMethod(uint32* method) {
  return Locked(m_lock, [&] { engines::Out(method) = m_authorize; });
}
qvresult CategoryInfo::SetAuthorizeMethod(uint32 method) {
  return Locked(m_lock, [&] {
    // An invalid value throws before the assignment, so the earlier method stays in place.
    if (!ValidAuthorizeMethod(method)) KEL::ThrowInvalidArg();
    m_authorize = method;
  });
}

AlbumInfo::AlbumInfo() : m_lock(NewLock()) {}
AlbumInfo::~AlbumInfo() { KEL::DestroyKelMutex(m_lock); }

qvresult AlbumInfo::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IAlbumInfo>(this)});
}
qvresult AlbumInfo::GetText(const std::string& field, qvStringContainer* out) {
  return Locked(m_lock, [&] { engines::SetText(out, field); });
}
qvresult AlbumInfo::SetText(std::string& field, const qvStringContainer* in) {
  return Locked(m_lock, [&] { field = engines::TextOf(in); });
}
qvresult AlbumInfo::GetLocation(IPath** location) {
  return Locked(m_lock, [&] { OutRef(m_location, location); });
}
qvresult AlbumInfo::SetLocation(IPath* location) {
  // Replaces the pointer held so far; references given out earlier by GetLocation remain valid,
  // because each was counted separately.
  return Locked(m_lock, [&] { m_location = kelcore::InterfacePtr<IPath>(location); });
}
qvresult AlbumInfo::GetCategoryId(int64* id) {
  return Locked(m_lock, [&] { engines::Out(id) = m_categoryId; });
}
qvresult AlbumInfo::SetCategoryId(int64 id) {
  // Only records the number; no lookup of the category takes place here.
  return Locked(m_lock, [&] { m_categoryId = id; });
}
qvresult AlbumInfo::GetName(qvStringContainer* name) { return GetText(m_name, name); }
qvresult AlbumInfo::SetName(const qvStringContainer* name) { return SetText(m_name, name); }
qvresult AlbumInfo::GetBrief(qvStringContainer* brief) { return GetText(m_brief, brief); }
qvresult AlbumInfo::SetBrief(const qvStringContainer* brief) { return SetText(m_brief, brief); }
qvresult AlbumInfo::GetCover(image::IImage** cover) {
  // The caller gets the held image itself with an added reference, not a copy of its pixels.
  return Locked(m_lock, [&] { OutRef(m_cover, cover); });
}
qvresult AlbumInfo::SetCover(image::IImage* cover) {
  return Locked(m_lock, [&] { m_cover = kelcore::InterfacePtr<image::IImage>(cover); });
}

}  // namespace repos
