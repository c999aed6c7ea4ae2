/*
 * Shows the deltas of one committed change to scripts as Automation objects.
 * RepositoryDeltaDispatch is the entry point: it looks up a single delta by ID or lists the deltas
 * of categories and albums, and an album's wrapper in turn lists its picture deltas. Each delta
 * found by ID is wrapped by MakePooled in the class that suits its kind. The wrappers then answer
 * the "changed" properties by testing one flag each through HasFlags, so they report that
 * something changed, not its old or new value.
 */
#include "delta_dispatches.h"
#include "kel/interface_ptr.h"

namespace ui {

namespace {

// The delta of one ID as a pooled wrapper of class T; null (and S_OK) when
// the change holds none for that ID.
template <class T, class X>
HRESULT GetDeltaById(repos::IRepositoryDelta* change, const VARIANT& value,
                     OutsideMethod<repos::IRepositoryDelta, int64, X**> get, IDispatch** out) {
  // Anything but S_OK ends the call here, so a success code other than S_OK also returns before
  // the ID is read.
  HRESULT hr = BeginGet<IDispatch*>(out, nullptr, change);
  if (hr != S_OK) return hr;
  int64 id;
  // The ID is converted before the change is asked, so a malformed value gives E_INVALIDARG and
  // not an empty result.
  hr = VariantToId(value, &id);
  if (FAILED(hr)) return hr;
  kelcore::InterfacePtr<X> delta;
  // The method pointer chooses the kind of delta, so one body serves categories, albums and
  // pictures. The InterfacePtr holds the delta received until the function returns.
  qvresult rv = (change->*get)(id, delta.Receive());
  if (KEL_FAILED(rv)) return rv;
  // An ID that this change did not touch is no error: the script gets null and can test for it.
  if (!delta.Get()) return S_OK;
  // T cannot be deduced from the arguments, so each caller names it; X follows from the method
  // pointer. The two must match, since the wrapper is made around this X.
  return MakePooled<T>(delta.Get(), out);
}

}  // namespace

// All three interface IDs are listed against the class's own dual interface, so a caller that
// knows only the general IResourceDeltaDispatch can use this object too. The list is static and
// shared by all objects of the class; the end marker must stay last.
const winkit::InterfaceEntry* CategoryDeltaDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<CategoryDeltaDispatch, ICategoryDeltaDispatch>(IID_IDispatch),
      winkit::Interface<CategoryDeltaDispatch, ICategoryDeltaDispatch>(IID_ICategoryDeltaDispatch),
      winkit::Interface<CategoryDeltaDispatch, ICategoryDeltaDispatch>(IID_IResourceDeltaDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

// The same value as get_resourceId under a kind-specific name, so the two properties cannot
// differ.
STDMETHODIMP CategoryDeltaDispatch::get_categoryId(BSTR* out) { return get_resourceId(out); }
// The flag constants belong to one kind of resource: a category wrapper must test only
// kCategoryChange values, as the album and picture wrappers use their own sets.
STDMETHODIMP CategoryDeltaDispatch::get_albumsChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kCategoryChangeAlbums, out);
}
STDMETHODIMP CategoryDeltaDispatch::get_authorizeMethodChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kCategoryChangeAuthorizeMethod, out);
}
// Tells only that the password was changed; the password itself is not reachable through this
// property.
STDMETHODIMP CategoryDeltaDispatch::get_passwordChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kCategoryChangePassword, out);
}
STDMETHODIMP CategoryDeltaDispatch::get_passwordHintChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kCategoryChangePasswordHint, out);
}

// Follows the pattern of the category list. A new interface of this class must be added here,
// before the end marker, for a query to find it.
const winkit::InterfaceEntry* AlbumDeltaDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<AlbumDeltaDispatch, IAlbumDeltaDispatch>(IID_IDispatch),
      winkit::Interface<AlbumDeltaDispatch, IAlbumDeltaDispatch>(IID_IAlbumDeltaDispatch),
      winkit::Interface<AlbumDeltaDispatch, IAlbumDeltaDispatch>(IID_IResourceDeltaDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

STDMETHODIMP AlbumDeltaDispatch::get_albumId(BSTR* out) { return get_resourceId(out); }
// Set on the album's delta when its category is among the changes; the category's own delta
// reports its side through get_albumsChanged.
STDMETHODIMP AlbumDeltaDispatch::get_categoryChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeCategory, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_picturesChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangePictures, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_sortMethodChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeSortMethod, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_sortDirectionChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeSortDirection, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_locationChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeLocation, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_coverChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeCover, out);
}
// Named unlike its neighbours, but it is a flag test like them, on kAlbumChangeSynchronize.
STDMETHODIMP AlbumDeltaDispatch::get_synchronized(VARIANT_BOOL* out) {
  return HasFlags(repos::kAlbumChangeSynchronize, out);
}
// The four picture lists differ only in the method handed to GetList. PictureDeltaDispatch is
// named explicitly because the method pointer does not tell which wrapper class the elements need.
STDMETHODIMP AlbumDeltaDispatch::get_pictureDeltas(VARIANT* out) {
  return GetList<PictureDeltaDispatch>(m_delta, &repos::IAlbumDelta::GetPictureDeltas, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_addedPictureDeltas(VARIANT* out) {
  return GetList<PictureDeltaDispatch>(m_delta, &repos::IAlbumDelta::GetAddedPictureDeltas, out);
}
STDMETHODIMP AlbumDeltaDispatch::get_removedPictureDeltas(VARIANT* out) {
  return GetList<PictureDeltaDispatch>(m_delta, &repos::IAlbumDelta::GetRemovedPictureDeltas, out);
}
// Asks the album delta for its changed pictures only; get_pictureDeltas uses a separate method and
// does not join the three narrower lists.
STDMETHODIMP AlbumDeltaDispatch::get_changedPictureDeltas(VARIANT* out) {
  return GetList<PictureDeltaDispatch>(m_delta, &repos::IAlbumDelta::GetChangedPictureDeltas, out);
}

const winkit::InterfaceEntry* PictureDeltaDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<PictureDeltaDispatch, IPictureDeltaDispatch>(IID_IDispatch),
      winkit::Interface<PictureDeltaDispatch, IPictureDeltaDispatch>(IID_IPictureDeltaDispatch),
      winkit::Interface<PictureDeltaDispatch, IPictureDeltaDispatch>(IID_IResourceDeltaDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

STDMETHODIMP PictureDeltaDispatch::get_pictureId(BSTR* out) { return get_resourceId(out); }
STDMETHODIMP PictureDeltaDispatch::get_shareChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kPictureChangeShare, out);
}
// Albums have a location flag too, but under another constant, so this body cannot be shared with
// AlbumDeltaDispatch.
STDMETHODIMP PictureDeltaDispatch::get_locationChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kPictureChangeLocation, out);
}
STDMETHODIMP PictureDeltaDispatch::get_imageChanged(VARIANT_BOOL* out) {
  return HasFlags(repos::kPictureChangeImage, out);
}

// IResourceDeltaDispatch is absent here: this object stands for the whole change, not for one
// resource, and has no resource ID.
const winkit::InterfaceEntry* RepositoryDeltaDispatch::Interfaces() {
  static const winkit::InterfaceEntry list[] = {
      winkit::Interface<RepositoryDeltaDispatch, IRepositoryDeltaDispatch>(IID_IDispatch),
      winkit::Interface<RepositoryDeltaDispatch, IRepositoryDeltaDispatch>(IID_IRepositoryDeltaDispatch),
      winkit::EndOfInterfaces()};
  return list;
}

// Replaces the change held before; a null delta leaves the wrapper empty, which Recycle relies on.
// It cannot fail.
HRESULT RepositoryDeltaDispatch::Attach(repos::IRepositoryDelta* delta) {
  m_delta = kelcore::InterfacePtr<repos::IRepositoryDelta>(delta);
  return S_OK;
}

// The three lookups by ID share GetDeltaById and differ in the wrapper class and the method given;
// a wrong class for the method would wrap the delta as another kind.
STDMETHODIMP RepositoryDeltaDispatch::get_categoryDelta(VARIANT id, IDispatch** out) {
  return GetDeltaById<CategoryDeltaDispatch>(m_delta.Get(), id, &repos::IRepositoryDelta::GetCategoryDelta, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_albumDelta(VARIANT id, IDispatch** out) {
  return GetDeltaById<AlbumDeltaDispatch>(m_delta.Get(), id, &repos::IRepositoryDelta::GetAlbumDelta, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_pictureDelta(VARIANT id, IDispatch** out) {
  return GetDeltaById<PictureDeltaDispatch>(m_delta.Get(), id, &repos::IRepositoryDelta::GetPictureDelta, out);
}
// The list properties pass m_delta itself, while the lookups above pass its raw pointer. Pictures
// have no list at this level: they are listed by the delta of their album.
STDMETHODIMP RepositoryDeltaDispatch::get_categoryDeltas(VARIANT* out) {
  return GetList<CategoryDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetCategoryDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_addedCategoryDeltas(VARIANT* out) {
  return GetList<CategoryDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetAddedCategoryDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_removedCategoryDeltas(VARIANT* out) {
  return GetList<CategoryDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetRemovedCategoryDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_changedCategoryDeltas(VARIANT* out) {
  return GetList<CategoryDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetChangedCategoryDeltas, out);
}
// Albums repeat the four category lists, with AlbumDeltaDispatch as the wrapper; each element can
// then list its own picture deltas.
STDMETHODIMP RepositoryDeltaDispatch::get_albumDeltas(VARIANT* out) {
  return GetList<AlbumDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetAlbumDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_addedAlbumDeltas(VARIANT* out) {
  return GetList<AlbumDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetAddedAlbumDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_removedAlbumDeltas(VARIANT* out) {
  return GetList<AlbumDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetRemovedAlbumDeltas, out);
}
STDMETHODIMP RepositoryDeltaDispatch::get_changedAlbumDeltas(VARIANT* out) {
  return GetList<AlbumDeltaDispatch>(m_delta, &repos::IRepositoryDelta::GetChangedAlbumDeltas, out);
}

}  // namespace ui
