/*
 * Answers repository calls from objects held in memory and passes changes on to listeners. The
 * resource getters and the repository's list getters look at a failure switch first, then hand out
 * referenced objects or lists through Give and GiveList. A lookup by ID that finds nothing still
 * answers KEL_OK, with a null object. AddListener, RemoveListener and Notify work on one listener
 * list under one lock, so they can be called from different threads.
 */
#include "fake_repository.h"

#include <algorithm>

namespace fake {

void Fill(qvStringContainer* out, const std::string& text) {
  KEL_StringSetData(out, text.data(), uint32(text.size()));
}

std::string Text(const qvStringContainer* text) {
  const char* data = nullptr;
  // The length comes from the call, not from a search for a terminator, so null bytes inside the
  // text survive.
  uint32 length = KEL_StringGetConstantData(text, &data, nullptr);
  return std::string(data, length);
}

namespace {

// Copies through F's copy constructor, so counters, switches and the dirty mark come along, while
// linked objects such as albums are shared, not duplicated. Detach passes the one reference to the
// caller.
template <class F>
qvresult Copy(const F& source, repos::IResource** copy) {
  kelcore::InterfacePtr<F> made = Make<F>(source);
  *copy = made.Detach();
  return KEL_OK;
}

template <class I, class F>
qvresult ById(const std::vector<kelcore::InterfacePtr<F>>& items, int64 id, I** out) {
  *out = nullptr;
  // The first match wins when two items have the same ID. Items must not be null here, though
  // GiveList accepts null ones.
  for (const kelcore::InterfacePtr<F>& item : items) {
    if (item->m_id == id) return Give<I>(kelcore::InterfacePtr<I>(item.Get()), out);
  }
  return KEL_OK;
}

}  // namespace

qvresult __stdcall Category::Duplicate(repos::IResource** copy) {
  if (KEL_FAILED(m_failure)) return m_failure;
  return Copy(*this, copy);
}

qvresult __stdcall Category::GetAlbums(uint32* count, repos::IAlbum*** albums) {
  if (KEL_FAILED(m_failure)) return m_failure;
  return GiveList(m_albums, count, albums);
}

qvresult __stdcall Album::Duplicate(repos::IResource** copy) {
  if (KEL_FAILED(m_failure)) return m_failure;
  return Copy(*this, copy);
}

qvresult __stdcall Album::GetCategory(repos::ICategory** category) {
  return AnswerObject(category, kelcore::InterfacePtr<repos::ICategory>(m_category.Get()));
}

qvresult __stdcall Album::GetPictures(uint32, uint32* count, repos::IPicture*** list) {
  if (KEL_FAILED(m_failure)) return m_failure;
  return GiveList(m_pictures, count, list);
}

qvresult __stdcall Picture::Duplicate(repos::IResource** copy) {
  if (KEL_FAILED(m_failure)) return m_failure;
  return Copy(*this, copy);
}

qvresult __stdcall Picture::GetAlbum(repos::IAlbum** album) {
  return AnswerObject(album, kelcore::InterfacePtr<repos::IAlbum>(m_album.Get()));
}

// Answers half the stored size whatever the kind, rounded down: 101 by 60 gives 50 by 30. The kind
// is only recorded.
qvresult __stdcall Picture::GetImageSize(int32 kind, uint32* width, uint32* height) {
  if (KEL_FAILED(m_failure)) return m_failure;
  m_sizeKinds.push_back(kind);
  *width = m_width / 2;
  *height = m_height / 2;
  return KEL_OK;
}

// Takes a different amount off each side, so swapped values show: 100 by 80 gives 99 by 78. Both
// sides must be large enough, as the subtraction is unsigned.
qvresult __stdcall Picture::GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth,
                                               uint32* fittedHeight, int32 variant) {
  if (KEL_FAILED(m_failure)) return m_failure;
  m_customVariants.push_back(variant);
  *fittedWidth = width - 1;
  *fittedHeight = height - 2;
  return KEL_OK;
}

// The order is fixed: added, then removed, then changed.
qvresult __stdcall AlbumDelta::GetPictureDeltas(uint32* count, repos::IPictureDelta*** deltas) {
  std::vector<kelcore::InterfacePtr<PictureDelta>> all(m_added);
  all.insert(all.end(), m_removed.begin(), m_removed.end());
  all.insert(all.end(), m_changed.begin(), m_changed.end());
  return GiveList(all, count, deltas);
}

qvresult __stdcall RepositoryDelta::GetCategoryDelta(int64 id, repos::ICategoryDelta** delta) {
  return ById(m_categories, id, delta);
}

qvresult __stdcall RepositoryDelta::GetAlbumDelta(int64 id, repos::IAlbumDelta** delta) {
  return ById(m_albums, id, delta);
}

qvresult __stdcall RepositoryDelta::GetPictureDelta(int64 id, repos::IPictureDelta** delta) {
  *delta = nullptr;
  // Picture deltas are found only through the album deltas that hold them; the search stops at the
  // first match.
  for (const kelcore::InterfacePtr<AlbumDelta>& album : m_albums) {
    for (auto* set : {&album->m_added, &album->m_removed, &album->m_changed}) {
      qvresult rv = ById(*set, id, delta);
      if (KEL_FAILED(rv) || *delta) return rv;
    }
  }
  return KEL_OK;
}

Repository::~Repository() {
  if (m_keepsListenerReferences) {
    for (repos::IRepositoryListener* listener : m_listeners) listener->Release();
  }
}

// The lock is held during the callbacks, so RemoveListener on another thread returns only after a
// running Notify is done. A listener must not add or remove listeners from inside its callback,
// since std::mutex is not recursive.
void Repository::Notify(repos::IRepositoryDelta* delta) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  for (repos::IRepositoryListener* listener : m_listeners) listener->OnRepositoryChange(delta);
}

qvresult __stdcall Repository::AddListener(repos::IRepositoryListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  // Counted before the refusal below, so refused calls show up too.
  ++m_addListenerCalls;
  if (KEL_FAILED(m_addListenerResult)) return m_addListenerResult;
  m_listeners.push_back(listener);
  if (m_keepsListenerReferences) listener->AddRef();
  return KEL_OK;
}

qvresult __stdcall Repository::RemoveListener(repos::IRepositoryListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  ++m_removeListenerCalls;
  auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
  // An unknown listener is refused before any Release, so the references stay balanced.
  if (found == m_listeners.end()) return KEL_E_INVALIDARG;
  m_listeners.erase(found);
  if (m_keepsListenerReferences) listener->Release();
  return KEL_OK;
}

qvresult __stdcall Repository::GetMainCategory(repos::ICategory** category) {
  return Give(kelcore::InterfacePtr<repos::ICategory>(m_main.Get()), category);
}

qvresult __stdcall Repository::GetCategoryCount(uint32 mask, uint32* count) {
  // Only this one mask is accepted; a caller passing another gets an error instead of a plausible
  // count.
  if (mask != repos::kAuthorizeAny) return KEL_E_INVALIDARG;
  *count = m_categoryCountOverride ? m_categoryCountOverride : uint32(m_categories.size());
  return KEL_OK;
}

qvresult __stdcall Repository::GetCategories(uint32 mask, uint32* count, repos::ICategory*** categories) {
  if (mask != repos::kAuthorizeAny) return KEL_E_INVALIDARG;
  if (KEL_FAILED(m_listFailure)) return m_listFailure;
  if (m_listWithoutArray) {
    *count = 3;
    *categories = nullptr;
    return KEL_S_FALSE;
  }
  return GiveList(m_categories, count, categories);
}

qvresult __stdcall Repository::GetCategory(int64 id, repos::ICategory** category) {
  // Recorded before the lookup, so IDs that are not found are listed as well.
  m_askedIds.push_back(id);
  if (m_main && m_main->m_id == id) return Give(kelcore::InterfacePtr<repos::ICategory>(m_main.Get()), category);
  return ById(m_categories, id, category);
}

qvresult __stdcall Repository::GetAlbums(uint32* count, repos::IAlbum*** albums) {
  if (KEL_FAILED(m_listFailure)) return m_listFailure;
  if (m_listWithoutArray) {
    *count = 3;
    *albums = nullptr;
    return KEL_S_FALSE;
  }
  return GiveList(m_albums, count, albums);
}

qvresult __stdcall Repository::GetAlbum(int64 id, repos::IAlbum** album) {
  m_askedIds.push_back(id);
  return ById(m_albums, id, album);
}

qvresult __stdcall Repository::GetPicture(int64 id, repos::IPicture** picture) {
  m_askedIds.push_back(id);
  return ById(m_pictures, id, picture);
}

}  // namespace fake
