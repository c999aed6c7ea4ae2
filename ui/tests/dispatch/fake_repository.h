// A small repository of the test's own behind the outside interfaces: plain
// fields that a test sets and reads back, a record of the calls that
// matter, and switches that make the module misbehave (refuse a listener,
// fail every getter, hand out odd lists). Members no dispatch object calls
// answer 0x80004001.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "kelcore.h"
#include "repos/repository.h"

namespace fake {

// Makes a new object of F with one reference held by the result.
template <class F, class... A>
kelcore::InterfacePtr<F> Make(A&&... args) {
  // The new object has a count of 0 until the InterfacePtr takes the first reference. The cast
  // forwards each argument as it came, so passing an F selects its copy constructor.
  return kelcore::InterfacePtr<F>(new F(static_cast<A&&>(args)...));
}

void Fill(qvStringContainer* out, const std::string& text);
std::string Text(const qvStringContainer* text);

// The three base methods with an atomic count (deltas cross threads) and an
// answer for the interface IDs of the object.
template <class I>
class Counted : public I {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (iid != qvIBase::kIID && !Answers(iid)) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<I*>(this);
    return KEL_OK;
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override {
    // The result of the decrement is kept in a local: only one thread can see it reach 0, and
    // m_refs must not be read after the delete.
    uint32 count = --m_refs;
    if (count == 0) delete this;
    return count;
  }
  // A snapshot for test checks; other threads may change the count right after.
  uint32 Refs() const { return m_refs; }

 protected:
  Counted() = default;
  // A copy starts uncounted, like any new object.
  Counted(const Counted&) : I() {}
  // Virtual so that `delete this` in Release reaches the destructor of the derived object. Being
  // protected, it keeps outside code from deleting through Counted.
  virtual ~Counted() = default;
  // Tells whether the object supports `iid`; each final class lists its own interfaces.
  virtual bool Answers(const qvID& iid) const = 0;

 private:
  std::atomic<uint32> m_refs{0};
};

// Hands out a list as the module does: a KEL_Alloc'd array of referenced objects.
template <class I, class F>
qvresult GiveList(const std::vector<kelcore::InterfacePtr<F>>& items, uint32* count, I*** out) {
  *count = 0;
  *out = nullptr;
  // An empty list succeeds with a count of 0 and a null array, so the caller has nothing to free.
  if (items.empty()) return KEL_OK;
  I** array = static_cast<I**>(KEL_Alloc(uint32(items.size() * sizeof(I*))));
  if (!array) return KEL_E_OUTOFMEMORY;
  for (size_t i = 0; i < items.size(); ++i) {
    array[i] = items[i].Get();
    // Each reference belongs to the caller, who releases the objects and frees the array. A null
    // item keeps its slot and still counts, so indexes match `items`.
    if (array[i]) array[i]->AddRef();
  }
  *count = uint32(items.size());
  *out = array;
  return KEL_OK;
}

// Hands out one object with a reference for the caller. A null object is a valid answer: KEL_OK
// with a null `*out`.
template <class T>
qvresult Give(const kelcore::InterfacePtr<T>& object, T** out) {
  *out = object.Get();
  if (*out) (*out)->AddRef();
  return KEL_OK;
}

// State shared by categories, albums and pictures. Tests write the fields directly, which leaves
// m_dirty alone, while SetName and SetBrief mark the object dirty as a caller's edit would. Apart
// from the reference count nothing is synchronized.
template <class I>
class Resource : public Counted<I> {
 public:
  int64 m_id = 0;
  int32 m_revision = 0;
  std::string m_name, m_brief, m_shortBrief;
  int32 m_exists = 1, m_dirty = 0;
  qvresult m_failure = KEL_OK;  // when negative, every getter answers it
  // Both counters go up even when the call then answers a failure from m_failure. Duplicate copies
  // them, so a duplicate starts from the values of its source.
  int m_commits = 0, m_updates = 0;

  KEL_METHOD GetId(int64* id) override { return Answer(id, m_id); }
  KEL_METHOD GetRevision(int32* revision) override { return Answer(revision, m_revision); }
  KEL_METHOD GetName(qvStringContainer* name) override { return AnswerText(name, m_name); }
  // Setters do not look at m_failure: with it set, a write still lands and succeeds while reading
  // it back fails.
  KEL_METHOD SetName(const qvStringContainer* name) override { m_name = Text(name); m_dirty = 1; return KEL_OK; }
  KEL_METHOD GetBrief(qvStringContainer* brief) override { return AnswerText(brief, m_brief); }
  KEL_METHOD SetBrief(const qvStringContainer* brief) override { m_brief = Text(brief); m_dirty = 1; return KEL_OK; }
  KEL_METHOD GetShortBrief(qvStringContainer* brief) override { return AnswerText(brief, m_shortBrief); }
  KEL_METHOD Exists(int32* exists) override { return Answer(exists, m_exists); }
  KEL_METHOD IsDirty(int32* dirty) override { return Answer(dirty, m_dirty); }
  KEL_METHOD Update() override { ++m_updates; return m_failure; }
  // Clears the dirty mark whatever m_failure is, so IsDirty does not tell whether the commit
  // succeeded; the result does.
  KEL_METHOD Commit() override { ++m_commits; m_dirty = 0; return m_failure; }

 protected:
  // V and W differ where the field is not of the interface's type: a size_t list size becomes a
  // uint32 count, and a bool becomes an int32 of 0 or 1. On failure `*out` is left untouched.
  template <class V, class W>
  qvresult Answer(V* out, W value) const {
    if (KEL_FAILED(m_failure)) return m_failure;
    *out = V(value);
    return KEL_OK;
  }
  qvresult AnswerText(qvStringContainer* out, const std::string& text) const {
    if (KEL_FAILED(m_failure)) return m_failure;
    Fill(out, text);
    return KEL_OK;
  }
  // On failure `*out` is not even set to null, unlike the case of a null object, which succeeds
  // with null.
  template <class T>
  qvresult AnswerObject(T** out, const kelcore::InterfacePtr<T>& object) const {
    if (KEL_FAILED(m_failure)) return m_failure;
    return Give(object, out);
  }
};

// Declared ahead because Category holds albums and Album holds its category. Methods that convert
// an Album to its interface need the full class and are therefore defined in the .cpp.
class Album;

// The album count and the album list both come from m_albums, so they agree unless m_failure makes
// both fail.
class Category final : public Resource<repos::ICategory> {
 public:
  int32 m_type = repos::kCategoryUser;
  uint32 m_authorize = repos::kAuthorizePublic;
  std::string m_password, m_hint;
  std::vector<kelcore::InterfacePtr<Album>> m_albums;
  // Goes up with each SetAuthorizeMethod call, even one that writes the value already there, so a
  // test can tell a repeated write from none.
  int m_authorizeWrites = 0;

  KEL_METHOD Duplicate(repos::IResource** copy) override;
  KEL_METHOD GetType(int32* type) override { return Answer(type, m_type); }
  KEL_METHOD GetAuthorizeMethod(uint32* method) override { return Answer(method, m_authorize); }
  KEL_METHOD SetAuthorizeMethod(uint32 method) override { ++m_authorizeWrites; m_authorize = method; return KEL_OK; }
  KEL_METHOD GetPassword(qvStringContainer* password) override { return AnswerText(password, m_password); }
  KEL_METHOD SetPassword(const qvStringContainer* password) override { m_password = Text(password); return KEL_OK; }
  KEL_METHOD GetPasswordHint(qvStringContainer* hint) override { return AnswerText(hint, m_hint); }
  KEL_METHOD SetPasswordHint(const qvStringContainer* hint) override { m_hint = Text(hint); return KEL_OK; }
  KEL_METHOD GetAlbumCount(uint32* count) override { return Answer(count, m_albums.size()); }
  KEL_METHOD GetAlbums(uint32* count, repos::IAlbum*** albums) override;
  KEL_METHOD RunViewTask(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Delete(uint32, uint32, uint32, IProgressMonitor*) override { return KEL_E_NOTIMPL; }

 private:
  // IResource is listed too, so a caller holding the base interface can query for the category and
  // back.
  bool Answers(const qvID& iid) const override {
    return iid == repos::IResource::kIID || iid == repos::ICategory::kIID;
  }
};

class Picture;

// The answers are independent fields: ID, category object, counts and picture list are not derived
// from one another, so a test sets each one that its case reads.
class Album final : public Resource<repos::IAlbum> {
 public:
  int64 m_categoryId = 0;
  // Holds a reference. If the category also lists this album in m_albums, the two keep each other
  // alive until one of the links is cleared.
  kelcore::InterfacePtr<Category> m_category;
  kelcore::InterfacePtr<IPath> m_location;
  int32 m_locationValid = 1;
  int64 m_createTime = 0, m_modifiedTime = 0;
  int32 m_sortMethod = 0, m_sortDirection = 0;
  int32 m_hasCover = 0;
  // Not tied to m_pictures: a test can give a count of 5 with an empty list.
  uint32 m_pictureCounts[4] = {0, 0, 0, 0};  // by picture set
  std::vector<kelcore::InterfacePtr<Picture>> m_pictures;
  // Every ID passed to SetCategoryId, in order and with repeats; setting m_categoryId directly
  // adds nothing.
  std::vector<int64> m_categoryIdWrites;

  KEL_METHOD Duplicate(repos::IResource** copy) override;
  KEL_METHOD GetCreateTime(int64* time) override { return Answer(time, m_createTime); }
  KEL_METHOD GetModifiedTime(int64* time) override { return Answer(time, m_modifiedTime); }
  KEL_METHOD GetLocation(IPath** location) override { return AnswerObject(location, m_location); }
  KEL_METHOD IsLocationValid(int32* valid) override { return Answer(valid, m_locationValid); }
  KEL_METHOD GetCategoryId(int64* id) override { return Answer(id, m_categoryId); }
  // Changes the ID only. GetCategory goes on answering m_category until the test replaces it.
  KEL_METHOD SetCategoryId(int64 id) override { m_categoryIdWrites.push_back(id); m_categoryId = id; return KEL_OK; }
  KEL_METHOD GetCategory(repos::ICategory** category) override;
  KEL_METHOD GetSortMethod(int32* method) override { return Answer(method, m_sortMethod); }
  KEL_METHOD SetSortMethod(int32 method) override { m_sortMethod = method; return KEL_OK; }
  KEL_METHOD GetSortDirection(int32* direction) override { return Answer(direction, m_sortDirection); }
  KEL_METHOD SetSortDirection(int32 direction) override { m_sortDirection = direction; return KEL_OK; }
  KEL_METHOD HasCover(int32* hasCover) override { return Answer(hasCover, m_hasCover); }
  KEL_METHOD GetCover(IProgressMonitor*, image::IImage**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetCover(image::IImage*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetPictureCount(uint32 pictures, uint32* count) override {
    // The index is checked before m_failure, so 4 or more answers KEL_E_INVALIDARG even when the
    // album is set to fail.
    return pictures < 4 ? Answer(count, m_pictureCounts[pictures]) : KEL_E_INVALIDARG;
  }
  // The picture set is ignored: the whole of m_pictures comes back for any value.
  KEL_METHOD GetPictures(uint32, uint32* count, repos::IPicture*** list) override;
  KEL_METHOD GetPictureEnumerator(uint32, qvIEnumerator**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RunLocationTask(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Relocate(IPath*, IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Delete(IProgressMonitor*) override { return KEL_E_NOTIMPL; }

 private:
  bool Answers(const qvID& iid) const override { return iid == repos::IResource::kIID || iid == repos::IAlbum::kIID; }
};

// Size requests are recorded as well as answered, so a test can check which kind or variant a
// caller asked for. The recorded lists are copied by Duplicate.
class Picture final : public Resource<repos::IPicture> {
 public:
  int64 m_albumId = 0;
  // Holds a reference; together with Album::m_pictures it forms a cycle that lasts until one side
  // is cleared.
  kelcore::InterfacePtr<Album> m_album;
  kelcore::InterfacePtr<IPath> m_location;
  int32 m_share = 0;
  std::string m_fileName;
  int64 m_fileSize = 0, m_fileModifiedTime = 0;
  int32 m_format = 1;
  // The full size. GetImageSize derives its answer from these, while GetCustomImageSize works from
  // its arguments alone.
  uint32 m_width = 0, m_height = 0;
  int32 m_cachedKind = -1;  // the one kind IsImageCached answers true for
  // Requests refused because of m_failure are not recorded, here or in m_customVariants.
  std::vector<int32> m_sizeKinds;        // kinds asked of GetImageSize
  std::vector<int32> m_customVariants;   // variants asked of GetCustomImageSize

  KEL_METHOD Duplicate(repos::IResource** copy) override;
  KEL_METHOD GetAlbumId(int64* id) override { return Answer(id, m_albumId); }
  KEL_METHOD GetAlbum(repos::IAlbum** album) override;
  KEL_METHOD GetLocation(IPath** location) override { return AnswerObject(location, m_location); }
  KEL_METHOD GetShare(int32* shared) override { return Answer(shared, m_share); }
  KEL_METHOD SetShare(int32 shared) override { m_share = shared; return KEL_OK; }
  KEL_METHOD GetFileName(qvStringContainer* name) override { return AnswerText(name, m_fileName); }
  KEL_METHOD GetFileSize(int64* size) override { return Answer(size, m_fileSize); }
  KEL_METHOD GetFileModifiedTime(int64* time) override { return Answer(time, m_fileModifiedTime); }
  KEL_METHOD GetImageFormat(int32* format) override { return Answer(format, m_format); }
  KEL_METHOD GetImageWidth(uint32* width) override { return Answer(width, m_width); }
  KEL_METHOD GetImageHeight(uint32* height) override { return Answer(height, m_height); }
  // With the default m_cachedKind of -1, kinds from 0 up all answer 0; setting it to 2 makes kind
  // 2 alone answer 1.
  KEL_METHOD IsImageCached(int32 kind, int32* cached) override { return Answer(cached, kind == m_cachedKind); }
  KEL_METHOD GetImageSize(int32 kind, uint32* width, uint32* height) override;
  KEL_METHOD GetCustomImageSize(uint32 width, uint32 height, uint32* fittedWidth, uint32* fittedHeight,
                                int32 variant) override;
  KEL_METHOD GetImage(int32, image::IImage**) override { return KEL_E_NOTIMPL; }

 private:
  bool Answers(const qvID& iid) const override {
    return iid == repos::IResource::kIID || iid == repos::IPicture::kIID;
  }
};

// The deltas of one change.
template <class I>
class Delta : public Counted<I> {
 public:
  int64 m_id = 0;
  // A delta counts as changed until the test says otherwise. RepositoryDelta sorts category and
  // album deltas by this field.
  int32 m_type = repos::kDeltaChanged;
  uint32 m_flags = 0;

  // There is no failure switch as in Resource; these three getters succeed whatever the test has
  // set.
  KEL_METHOD GetResourceId(int64* id) override { *id = m_id; return KEL_OK; }
  KEL_METHOD GetType(int32* type) override { *type = m_type; return KEL_OK; }
  KEL_METHOD GetChangeFlags(uint32* flags) override { *flags = m_flags; return KEL_OK; }
};

// GetCategoryId and GetResourceId answer the same m_id, so the two IDs cannot differ.
class CategoryDelta final : public Delta<repos::ICategoryDelta> {
 public:
  KEL_METHOD GetCategoryId(int64* id) override { *id = m_id; return KEL_OK; }

 private:
  bool Answers(const qvID& iid) const override {
    return iid == repos::IResourceDelta::kIID || iid == repos::ICategoryDelta::kIID;
  }
};

class PictureDelta final : public Delta<repos::IPictureDelta> {
 public:
  KEL_METHOD GetPictureId(int64* id) override { *id = m_id; return KEL_OK; }

 private:
  bool Answers(const qvID& iid) const override {
    return iid == repos::IResourceDelta::kIID || iid == repos::IPictureDelta::kIID;
  }
};

class AlbumDelta final : public Delta<repos::IAlbumDelta> {
 public:
  // The vector a delta is in decides which getter hands it out, not its m_type. That still starts
  // as kDeltaChanged, so a test filling m_added or m_removed sets m_type too if the two are to
  // agree.
  std::vector<kelcore::InterfacePtr<PictureDelta>> m_added, m_removed, m_changed;

  KEL_METHOD GetAlbumId(int64* id) override { *id = m_id; return KEL_OK; }
  KEL_METHOD GetPictureDeltas(uint32* count, repos::IPictureDelta*** deltas) override;
  KEL_METHOD GetAddedPictureDeltas(uint32* count, repos::IPictureDelta*** deltas) override {
    return GiveList(m_added, count, deltas);
  }
  KEL_METHOD GetRemovedPictureDeltas(uint32* count, repos::IPictureDelta*** deltas) override {
    return GiveList(m_removed, count, deltas);
  }
  KEL_METHOD GetChangedPictureDeltas(uint32* count, repos::IPictureDelta*** deltas) override {
    return GiveList(m_changed, count, deltas);
  }

 private:
  bool Answers(const qvID& iid) const override {
    return iid == repos::IResourceDelta::kIID || iid == repos::IAlbumDelta::kIID;
  }
};

// Keeps one list per kind and filters it by m_type on each call, so a type changed between two
// calls moves the delta to another set. Pictures have no list here; they are reached through their
// album deltas.
class RepositoryDelta final : public Counted<repos::IRepositoryDelta> {
 public:
  std::vector<kelcore::InterfacePtr<CategoryDelta>> m_categories;  // each in one of the three sets by its type
  std::vector<kelcore::InterfacePtr<AlbumDelta>> m_albums;

  KEL_METHOD GetCategoryDeltas(uint32* count, repos::ICategoryDelta*** deltas) override {
    return GiveList(m_categories, count, deltas);
  }
  KEL_METHOD GetAddedCategoryDeltas(uint32* count, repos::ICategoryDelta*** deltas) override {
    // The filtered vector is a temporary that lives until the end of this statement, long enough
    // for GiveList to take the caller's own references.
    return GiveList(OfType(m_categories, repos::kDeltaAdded), count, deltas);
  }
  KEL_METHOD GetRemovedCategoryDeltas(uint32* count, repos::ICategoryDelta*** deltas) override {
    return GiveList(OfType(m_categories, repos::kDeltaRemoved), count, deltas);
  }
  KEL_METHOD GetChangedCategoryDeltas(uint32* count, repos::ICategoryDelta*** deltas) override {
    return GiveList(OfType(m_categories, repos::kDeltaChanged), count, deltas);
  }
  KEL_METHOD GetAlbumDeltas(uint32* count, repos::IAlbumDelta*** deltas) override {
    return GiveList(m_albums, count, deltas);
  }
  KEL_METHOD GetAddedAlbumDeltas(uint32* count, repos::IAlbumDelta*** deltas) override {
    return GiveList(OfType(m_albums, repos::kDeltaAdded), count, deltas);
  }
  KEL_METHOD GetRemovedAlbumDeltas(uint32* count, repos::IAlbumDelta*** deltas) override {
    return GiveList(OfType(m_albums, repos::kDeltaRemoved), count, deltas);
  }
  KEL_METHOD GetChangedAlbumDeltas(uint32* count, repos::IAlbumDelta*** deltas) override {
    return GiveList(OfType(m_albums, repos::kDeltaChanged), count, deltas);
  }
  // The three lookups by ID answer KEL_OK with null for an unknown ID, so callers must check the
  // pointer and not just the result.
  KEL_METHOD GetCategoryDelta(int64 id, repos::ICategoryDelta** delta) override;
  KEL_METHOD GetAlbumDelta(int64 id, repos::IAlbumDelta** delta) override;
  KEL_METHOD GetPictureDelta(int64 id, repos::IPictureDelta** delta) override;

 private:
  template <class F>
  static std::vector<kelcore::InterfacePtr<F>> OfType(const std::vector<kelcore::InterfacePtr<F>>& all, int32 type) {
    std::vector<kelcore::InterfacePtr<F>> some;
    for (const kelcore::InterfacePtr<F>& delta : all) {
      // Order is kept: for types added, changed, added, asking for added gives the first and the
      // third. Entries must not be null.
      if (delta->m_type == type) some.push_back(delta);
    }
    return some;
  }
  bool Answers(const qvID& iid) const override { return iid == repos::IRepositoryDelta::kIID; }
};

// Its lists are independent of the links between objects: an album in a category's m_albums is
// found by GetAlbum only if it is in m_albums here as well. The listener calls take a lock; the
// other members do not, so tests set them up before other threads use the object.
class Repository final : public Counted<repos::IRepository> {
 public:
  std::string m_id = "fake-repository";
  uint32 m_version = 0x00060005;
  // A failure here makes AddListener refuse: the call is counted, but the listener is neither
  // stored nor referenced.
  qvresult m_addListenerResult = KEL_OK;
  // Must keep its value once a listener has been added, since RemoveListener and the destructor go
  // by it when they release.
  bool m_keepsListenerReferences = false;  // a module that holds references, unlike repos
  // May be null, in which case GetMainCategory succeeds with null and GetCategory searches
  // m_categories alone.
  kelcore::InterfacePtr<Category> m_main;
  std::vector<kelcore::InterfacePtr<Category>> m_categories;  // besides the main one
  std::vector<kelcore::InterfacePtr<Album>> m_albums;
  std::vector<kelcore::InterfacePtr<Picture>> m_pictures;
  uint32 m_categoryCountOverride = 0;  // when not 0, GetCategoryCount's answer
  std::vector<int64> m_askedIds;        // IDs of the by-ID getters
  // Held by AddListener, RemoveListener and Notify. It covers m_listeners and the two counters, so
  // a test reading those while another thread may call has to take it too.
  std::mutex m_listenerLock;
  // Plain pointers, with a reference only when m_keepsListenerReferences is set. Without it a
  // listener must remove itself before it is destroyed, or Notify calls a dead object.
  std::vector<repos::IRepositoryListener*> m_listeners;
  int m_addListenerCalls = 0, m_removeListenerCalls = 0;
  // Checked before m_listWithoutArray, so it wins when both are set. GetAlbumCount and
  // GetCategoryCount ignore both, which lets a count succeed where the list fails.
  qvresult m_listFailure = KEL_OK;  // when negative, the list getters answer it
  bool m_listWithoutArray = false;  // the list getters answer S_FALSE, a count of 3 and no array

  // Calls every listener, as the module's notifier thread does.
  void Notify(repos::IRepositoryDelta* delta);

  KEL_METHOD Open(qvIFile*, uint32, uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD Close(uint32) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetId(qvStringContainer* id) override { Fill(id, m_id); return KEL_OK; }
  KEL_METHOD GetVersion(uint32* version) override { *version = m_version; return KEL_OK; }
  KEL_METHOD GetProperty(const char*, qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD SetProperty(const char*, const qvStringContainer*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD AddListener(repos::IRepositoryListener* listener) override;
  KEL_METHOD RemoveListener(repos::IRepositoryListener* listener) override;
  KEL_METHOD GetMainCategory(repos::ICategory** category) override;
  KEL_METHOD GetCategoryCount(uint32 mask, uint32* count) override;
  KEL_METHOD GetCategories(uint32 mask, uint32* count, repos::ICategory*** categories) override;
  KEL_METHOD GetCategory(int64 id, repos::ICategory** category) override;
  KEL_METHOD CreateCategory(repos::ICategoryInfo*, IProgressMonitor*, repos::ICategory**) override {
    return KEL_E_NOTIMPL;
  }
  // Always the real size; only the category count has an override.
  KEL_METHOD GetAlbumCount(uint32* count) override { *count = uint32(m_albums.size()); return KEL_OK; }
  KEL_METHOD GetAlbums(uint32* count, repos::IAlbum*** albums) override;
  KEL_METHOD GetAlbum(int64 id, repos::IAlbum** album) override;
  KEL_METHOD CreateAlbum(repos::IAlbumInfo*, IProgressMonitor*, repos::IAlbum**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetPicture(int64 id, repos::IPicture** picture) override;
  KEL_METHOD BeginTransaction(repos::IRepositoryTransaction**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD StartWithoutSynchronize(IProgressMonitor*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD RunOperation(IRepositoryOperation*, IProgressMonitor*, IOperationListener*) override {
    return KEL_E_NOTIMPL;
  }

 private:
  // Private, so the object can be neither put on the stack nor deleted directly. Release still
  // reaches it through the virtual destructor of Counted.
  ~Repository() override;
  bool Answers(const qvID& iid) const override { return iid == repos::IRepository::kIID; }
};

}  // namespace fake
