// The wrappers of one committed change: CategoryDeltaDispatch,
// AlbumDeltaDispatch, PictureDeltaDispatch and RepositoryDeltaDispatch.
#pragma once

#include "kel/interface_ptr.h"
#include "resource_delta_dispatch.h"

namespace ui {

// Adds only the category's flag tests and a second name for the ID; the held delta and the common
// members come from ResourceDeltaDispatchImpl, which is told here which interface and which delta
// type to use.
class CategoryDeltaDispatch
    : public ResourceDeltaDispatchImpl<ICategoryDeltaDispatch, &IID_ICategoryDeltaDispatch, repos::ICategoryDelta> {
 public:
  // Hides nothing virtual: it is static, so each class must declare its own list.
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_categoryId(BSTR* out) override;
  STDMETHODIMP get_albumsChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_authorizeMethodChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_passwordChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_passwordHintChanged(VARIANT_BOOL* out) override;

 protected:
  // Protected, so code outside cannot create or delete a wrapper directly; in this library
  // MakePooled makes those reached through a change.
  CategoryDeltaDispatch() = default;
  ~CategoryDeltaDispatch() = default;
};

// The only one of the three resource wrappers that leads to further deltas, those of the album's
// pictures.
class AlbumDeltaDispatch
    : public ResourceDeltaDispatchImpl<IAlbumDeltaDispatch, &IID_IAlbumDeltaDispatch, repos::IAlbumDelta> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_albumId(BSTR* out) override;
  STDMETHODIMP get_categoryChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_picturesChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_sortMethodChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_sortDirectionChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_locationChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_coverChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_synchronized(VARIANT_BOOL* out) override;
  // The list properties return their array in a VARIANT, the form that scripts can take.
  STDMETHODIMP get_pictureDeltas(VARIANT* out) override;
  STDMETHODIMP get_addedPictureDeltas(VARIANT* out) override;
  STDMETHODIMP get_removedPictureDeltas(VARIANT* out) override;
  STDMETHODIMP get_changedPictureDeltas(VARIANT* out) override;

 protected:
  AlbumDeltaDispatch() = default;
  ~AlbumDeltaDispatch() = default;
};

// A leaf: it has flags and an ID but leads to no other wrapper.
class PictureDeltaDispatch
    : public ResourceDeltaDispatchImpl<IPictureDeltaDispatch, &IID_IPictureDeltaDispatch, repos::IPictureDelta> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  STDMETHODIMP get_pictureId(BSTR* out) override;
  STDMETHODIMP get_shareChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_locationChanged(VARIANT_BOOL* out) override;
  STDMETHODIMP get_imageChanged(VARIANT_BOOL* out) override;

 protected:
  PictureDeltaDispatch() = default;
  ~PictureDeltaDispatch() = default;
};

// Built on ComObjectRoot and DispatchImpl directly, not on ResourceDeltaDispatchImpl, so it must
// hold its delta and provide Attach and Recycle itself.
class RepositoryDeltaDispatch : public winkit::ComObjectRoot,
                                public winkit::DispatchImpl<IRepositoryDeltaDispatch, &IID_IRepositoryDeltaDispatch> {
 public:
  static const winkit::InterfaceEntry* Interfaces();

  // Call before reading properties; a second call replaces the change held so far.
  HRESULT Attach(repos::IRepositoryDelta* delta);
  // Lets go of the change, so an unused wrapper does not hold it. The result of Attach may be
  // dropped because it is always S_OK.
  void Recycle() { Attach(nullptr); }

  // The ID is a VARIANT because scripts pass IDs as text; an ID without a delta gives null and
  // S_OK.
  STDMETHODIMP get_categoryDelta(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_albumDelta(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_pictureDelta(VARIANT id, IDispatch** out) override;
  STDMETHODIMP get_categoryDeltas(VARIANT* out) override;
  STDMETHODIMP get_addedCategoryDeltas(VARIANT* out) override;
  STDMETHODIMP get_removedCategoryDeltas(VARIANT* out) override;
  STDMETHODIMP get_changedCategoryDeltas(VARIANT* out) override;
  STDMETHODIMP get_albumDeltas(VARIANT* out) override;
  STDMETHODIMP get_addedAlbumDeltas(VARIANT* out) override;
  STDMETHODIMP get_removedAlbumDeltas(VARIANT* out) override;
  STDMETHODIMP get_changedAlbumDeltas(VARIANT* out) override;

 protected:
  RepositoryDeltaDispatch() = default;
  ~RepositoryDeltaDispatch() = default;

 private:
  // Empty until Attach is given a change, and again after Recycle.
  kelcore::InterfacePtr<repos::IRepositoryDelta> m_delta;
};

}  // namespace ui
