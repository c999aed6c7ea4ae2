/*
 * Turns a finished ChangeSet into a tree of reference-counted objects: a repository delta holds
 * category and album deltas, and each album delta holds its picture deltas. The constructors copy
 * IDs, types and flags, so the tree does not depend on the change set afterwards. List getters
 * filter through OutListOf, and lookups by ID hand out a single object through OutOne. Nothing
 * alters the deltas after construction, which is why no method takes a lock.
 */
#include "deltas.h"

#include <map>
#include <vector>

#include "engines/values.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/ref_count.h"

namespace repos {
namespace {

// The IResourceDelta part of every delta class.
template <class Interface>
class DeltaBase : public Interface {
 public:
  DeltaBase(int64 id, const ResourceChange& change) : m_id(id), m_type(change.m_type), m_flags(change.m_flags) {}

  KEL_METHOD GetResourceId(int64* id) override { return Put(id, m_id); }
  KEL_METHOD GetType(int32* type) override { return Put(type, m_type); }
  KEL_METHOD GetChangeFlags(uint32* flags) override { return Put(flags, m_flags); }

  // Lets OutListOf filter without going through the interface getter and its result code.
  int32 Type() const { return m_type; }

 protected:
  template <class T>
  static qvresult Put(T* out, T value) {
    // A null target is answered with KEL_E_POINTER instead of an exception, so the simple getters
    // need no try block.
    if (!out) return KEL_E_POINTER;
    *out = value;
    return KEL_OK;
  }

  int64 m_id;
  int32 m_type;
  uint32 m_flags;
};

// Copies the matching items into a new list and hands that out as an array of interface I. A
// negative type, the default, takes every item. For an album with picture 7 added and picture 9
// changed, the default gives both, kDeltaAdded gives only 7 and kDeltaRemoved gives an empty list.
template <class T, class I>
qvresult OutListOf(const std::vector<kelcore::InterfacePtr<T>>& items, uint32* count, I*** array, int32 type = -1) {
  try {
    std::vector<kelcore::InterfacePtr<T>> chosen;
    for (const auto& item : items)
      if (type < 0 || item->Type() == type) chosen.push_back(item);
    engines::OutList<I>(chosen, count, array);
    return KEL_OK;
  } catch (...) {
    // Building the list can throw, for instance when memory runs out; the exception must not leave
    // an interface method, so it becomes a result code.
    return KEL::ResultFromException();
  }
}

class CategoryDelta final : public DeltaBase<ICategoryDelta> {
  KEL_COMPONENT_REFCOUNT(CategoryDelta)

 public:
  using DeltaBase::DeltaBase;
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    // A caller can ask for the specific interface or for the common IResourceDelta.
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<ICategoryDelta>(this), KEL::Iface<IResourceDelta>(this)});
  }
  // The same number as GetResourceId returns, under the name of the specific interface.
  KEL_METHOD GetCategoryId(int64* id) override { return Put(id, m_id); }

 private:
  // Private, because the object's lifetime is governed by its reference count.
  ~CategoryDelta() = default;
};

class PictureDelta final : public DeltaBase<IPictureDelta> {
  KEL_COMPONENT_REFCOUNT(PictureDelta)

 public:
  using DeltaBase::DeltaBase;
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IPictureDelta>(this), KEL::Iface<IResourceDelta>(this)});
  }
  KEL_METHOD GetPictureId(int64* id) override { return Put(id, m_id); }

 private:
  ~PictureDelta() = default;
};

class AlbumDelta final : public DeltaBase<IAlbumDelta> {
  KEL_COMPONENT_REFCOUNT(AlbumDelta)

 public:
  // Pictures arrive in the map's order, so the list is sorted by ascending picture ID.
  AlbumDelta(int64 id, const AlbumChange& change) : DeltaBase(id, change) {
    for (const auto& [pictureId, picture] : change.m_pictures)
      m_pictures.push_back(kelcore::InterfacePtr<PictureDelta>(new PictureDelta(pictureId, picture)));
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IAlbumDelta>(this), KEL::Iface<IResourceDelta>(this)});
  }
  KEL_METHOD GetAlbumId(int64* id) override { return Put(id, m_id); }
  KEL_METHOD GetPictureDeltas(uint32* count, IPictureDelta*** deltas) override {
    return OutListOf(m_pictures, count, deltas);
  }
  KEL_METHOD GetAddedPictureDeltas(uint32* count, IPictureDelta*** deltas) override {
    return OutListOf(m_pictures, count, deltas, kDeltaAdded);
  }
  KEL_METHOD GetRemovedPictureDeltas(uint32* count, IPictureDelta*** deltas) override {
    return OutListOf(m_pictures, count, deltas, kDeltaRemoved);
  }
  KEL_METHOD GetChangedPictureDeltas(uint32* count, IPictureDelta*** deltas) override {
    return OutListOf(m_pictures, count, deltas, kDeltaChanged);
  }

  // The delta of one of the album's pictures, or null.
  PictureDelta* Find(int64 pictureId) const {
    // A linear search, as the pictures are kept in a list. The pointer returned carries no
    // reference of its own; whoever passes it on has to add one, as OutOne does.
    for (const auto& picture : m_pictures) {
      int64 id = 0;
      // The result needs no check: Put fails only for a null pointer.
      picture->GetPictureId(&id);
      if (id == pictureId) return picture.Get();
    }
    return nullptr;
  }

 private:
  ~AlbumDelta() = default;
  std::vector<kelcore::InterfacePtr<PictureDelta>> m_pictures;
};

// Hands out one object or null. An ID without a delta is not an error: the caller gets null
// together with KEL_OK and must test the pointer.
template <class I, class T>
qvresult OutOne(T* found, I** out) {
  if (!out) return KEL_E_POINTER;
  *out = found;
  // This reference belongs to the caller, who has to release it.
  if (found) found->AddRef();
  return KEL_OK;
}

class RepositoryDelta final : public IRepositoryDelta {
  KEL_COMPONENT_REFCOUNT(RepositoryDelta)

 public:
  // Creates every delta up front, including the pictures inside each album, so later calls only
  // look up and share existing objects.
  explicit RepositoryDelta(const ChangeSet& changes) {
    for (const auto& [id, change] : changes.Categories())
      m_categories.emplace(id, kelcore::InterfacePtr<CategoryDelta>(new CategoryDelta(id, change)));
    for (const auto& [id, change] : changes.Albums())
      m_albums.emplace(id, kelcore::InterfacePtr<AlbumDelta>(new AlbumDelta(id, change)));
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IRepositoryDelta>(this)});
  }
  KEL_METHOD GetCategoryDeltas(uint32* count, ICategoryDelta*** deltas) override {
    return OutListOf(Values(m_categories), count, deltas);
  }
  KEL_METHOD GetAddedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) override {
    return OutListOf(Values(m_categories), count, deltas, kDeltaAdded);
  }
  KEL_METHOD GetRemovedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) override {
    return OutListOf(Values(m_categories), count, deltas, kDeltaRemoved);
  }
  KEL_METHOD GetChangedCategoryDeltas(uint32* count, ICategoryDelta*** deltas) override {
    return OutListOf(Values(m_categories), count, deltas, kDeltaChanged);
  }
  KEL_METHOD GetAlbumDeltas(uint32* count, IAlbumDelta*** deltas) override {
    return OutListOf(Values(m_albums), count, deltas);
  }
  KEL_METHOD GetAddedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) override {
    return OutListOf(Values(m_albums), count, deltas, kDeltaAdded);
  }
  KEL_METHOD GetRemovedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) override {
    return OutListOf(Values(m_albums), count, deltas, kDeltaRemoved);
  }
  KEL_METHOD GetChangedAlbumDeltas(uint32* count, IAlbumDelta*** deltas) override {
    return OutListOf(Values(m_albums), count, deltas, kDeltaChanged);
  }
  KEL_METHOD GetCategoryDelta(int64 id, ICategoryDelta** delta) override {
    auto found = m_categories.find(id);
    return OutOne<ICategoryDelta>(found == m_categories.end() ? nullptr : found->second.Get(), delta);
  }
  KEL_METHOD GetAlbumDelta(int64 id, IAlbumDelta** delta) override {
    auto found = m_albums.find(id);
    return OutOne<IAlbumDelta>(found == m_albums.end() ? nullptr : found->second.Get(), delta);
  }
  // Only the picture ID is given, so the albums are searched in ascending order of their IDs until
  // one has it. If picture 9 is recorded under albums 3 and 5, the delta from album 3 is returned.
  KEL_METHOD GetPictureDelta(int64 id, IPictureDelta** delta) override {
    PictureDelta* found = nullptr;
    for (const auto& [albumId, album] : m_albums)
      if ((found = album->Find(id)) != nullptr) break;
    return OutOne<IPictureDelta>(found, delta);
  }

 private:
  ~RepositoryDelta() = default;
  // Copies the map's values into a list in ascending order of ID. The copied pointers refer to the
  // same delta objects, so repeated calls do not create new ones.
  template <class T>
  static std::vector<kelcore::InterfacePtr<T>> Values(const std::map<int64, kelcore::InterfacePtr<T>>& map) {
    std::vector<kelcore::InterfacePtr<T>> out;
    for (const auto& [id, value] : map) out.push_back(value);
    return out;
  }

  // Keyed by resource ID, which gives the single lookups a direct search and the lists their
  // order.
  std::map<int64, kelcore::InterfacePtr<CategoryDelta>> m_categories;
  std::map<int64, kelcore::InterfacePtr<AlbumDelta>> m_albums;
};

}  // namespace

kelcore::InterfacePtr<IRepositoryDelta> MakeRepositoryDelta(const ChangeSet& changes) {
  return kelcore::InterfacePtr<IRepositoryDelta>(new RepositoryDelta(changes));
}

}  // namespace repos
