// The repository module's interfaces: the header stands alone, every method
// sits in its slot, and each interface ID matches its __uuidof.
#include "repos/repository.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "slot_of.h"

namespace {

using namespace repos;

static_assert(std::is_same_v<decltype(&IRepositoryListener::OnRepositoryChange),
                             qvresult (STDMETHODCALLTYPE IRepositoryListener::*)(IRepositoryDelta*)>,
              "interface methods use the COM calling convention");
static_assert(std::is_abstract_v<IRepository> && std::is_polymorphic_v<IPicture>);

TEST(RepositoryHeader, ResourceSlots) {
  EXPECT_EQ(Consecutive(3, 12),
            SlotsOf(&IResource::GetId, &IResource::GetRevision, &IResource::GetName, &IResource::SetName,
                    &IResource::GetBrief, &IResource::SetBrief, &IResource::GetShortBrief, &IResource::Exists,
                    &IResource::IsDirty, &IResource::Update, &IResource::Commit, &IResource::Duplicate));
  // The three kinds of resource continue after IResource's last slot.
  EXPECT_EQ(Consecutive(15, 11),
            SlotsOf(&ICategory::GetType, &ICategory::GetAuthorizeMethod, &ICategory::SetAuthorizeMethod,
                    &ICategory::GetPassword, &ICategory::SetPassword, &ICategory::GetPasswordHint,
                    &ICategory::SetPasswordHint, &ICategory::GetAlbumCount, &ICategory::GetAlbums,
                    &ICategory::RunViewTask, &ICategory::Delete));
  EXPECT_EQ(Consecutive(15, 20),
            SlotsOf(&IAlbum::GetCreateTime, &IAlbum::GetModifiedTime, &IAlbum::GetLocation, &IAlbum::IsLocationValid,
                    &IAlbum::GetCategoryId, &IAlbum::SetCategoryId, &IAlbum::GetCategory, &IAlbum::GetSortMethod,
                    &IAlbum::SetSortMethod, &IAlbum::GetSortDirection, &IAlbum::SetSortDirection, &IAlbum::HasCover,
                    &IAlbum::GetCover, &IAlbum::SetCover, &IAlbum::GetPictureCount, &IAlbum::GetPictures,
                    &IAlbum::GetPictureEnumerator, &IAlbum::RunLocationTask, &IAlbum::Relocate, &IAlbum::Delete));
  EXPECT_EQ(Consecutive(15, 15),
            SlotsOf(&IPicture::GetAlbumId, &IPicture::GetAlbum, &IPicture::GetLocation, &IPicture::GetShare,
                    &IPicture::SetShare, &IPicture::GetFileName, &IPicture::GetFileSize,
                    &IPicture::GetFileModifiedTime, &IPicture::GetImageFormat, &IPicture::GetImageWidth,
                    &IPicture::GetImageHeight, &IPicture::IsImageCached, &IPicture::GetImageSize,
                    &IPicture::GetCustomImageSize, &IPicture::GetImage));
}

TEST(RepositoryHeader, RepositorySlots) {
  EXPECT_EQ(Consecutive(3, 22),
            SlotsOf(&IRepository::Open, &IRepository::Close, &IRepository::GetId, &IRepository::GetVersion,
                    &IRepository::GetProperty, &IRepository::SetProperty, &IRepository::AddListener,
                    &IRepository::RemoveListener, &IRepository::GetMainCategory, &IRepository::GetCategoryCount,
                    &IRepository::GetCategories, &IRepository::GetCategory, &IRepository::CreateCategory,
                    &IRepository::GetAlbumCount, &IRepository::GetAlbums, &IRepository::GetAlbum,
                    &IRepository::CreateAlbum, &IRepository::GetPicture, &IRepository::BeginTransaction,
                    &IRepository::StartWithSynchronize, &IRepository::StartWithoutSynchronize,
                    &IRepository::RunOperation));
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IRepositoryTransaction::Commit));
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IRepositoryListener::OnRepositoryChange));
}

TEST(RepositoryHeader, DescriptionSlots) {
  EXPECT_EQ(Consecutive(3, 10),
            SlotsOf(&ICategoryInfo::GetName, &ICategoryInfo::SetName, &ICategoryInfo::GetBrief,
                    &ICategoryInfo::SetBrief, &ICategoryInfo::GetAuthorizeMethod, &ICategoryInfo::SetAuthorizeMethod,
                    &ICategoryInfo::GetPassword, &ICategoryInfo::SetPassword, &ICategoryInfo::GetPasswordHint,
                    &ICategoryInfo::SetPasswordHint));
  EXPECT_EQ(Consecutive(3, 10),
            SlotsOf(&IAlbumInfo::GetLocation, &IAlbumInfo::SetLocation, &IAlbumInfo::GetCategoryId,
                    &IAlbumInfo::SetCategoryId, &IAlbumInfo::GetName, &IAlbumInfo::SetName, &IAlbumInfo::GetBrief,
                    &IAlbumInfo::SetBrief, &IAlbumInfo::GetCover, &IAlbumInfo::SetCover));
}

TEST(RepositoryHeader, DeltaSlots) {
  EXPECT_EQ(Consecutive(3, 3),
            SlotsOf(&IResourceDelta::GetResourceId, &IResourceDelta::GetType, &IResourceDelta::GetChangeFlags));
  EXPECT_EQ(Consecutive(6, 1), SlotsOf(&ICategoryDelta::GetCategoryId));
  EXPECT_EQ(Consecutive(6, 1), SlotsOf(&IPictureDelta::GetPictureId));
  EXPECT_EQ(Consecutive(6, 4),
            SlotsOf(&IAlbumDelta::GetPictureDeltas, &IAlbumDelta::GetAddedPictureDeltas,
                    &IAlbumDelta::GetRemovedPictureDeltas, &IAlbumDelta::GetChangedPictureDeltas));
  EXPECT_EQ(Consecutive(3, 11),
            SlotsOf(&IRepositoryDelta::GetCategoryDeltas, &IRepositoryDelta::GetAddedCategoryDeltas,
                    &IRepositoryDelta::GetRemovedCategoryDeltas, &IRepositoryDelta::GetChangedCategoryDeltas,
                    &IRepositoryDelta::GetAlbumDeltas, &IRepositoryDelta::GetAddedAlbumDeltas,
                    &IRepositoryDelta::GetRemovedAlbumDeltas, &IRepositoryDelta::GetChangedAlbumDeltas,
                    &IRepositoryDelta::GetCategoryDelta, &IRepositoryDelta::GetAlbumDelta,
                    &IRepositoryDelta::GetPictureDelta));
}

TEST(RepositoryHeader, InterfaceIds) {
  struct Case {
    const char* name;
    const IID& declared;
    const IID& constant;
  };
  const Case cases[] = {
      {"IRepository", __uuidof(IRepository), IID_IRepository},
      {"IRepositoryTransaction", __uuidof(IRepositoryTransaction), IID_IRepositoryTransaction},
      {"IResource", __uuidof(IResource), IID_IResource},
      {"ICategory", __uuidof(ICategory), IID_ICategory},
      {"IAlbum", __uuidof(IAlbum), IID_IAlbum},
      {"IPicture", __uuidof(IPicture), IID_IPicture},
      {"ICategoryInfo", __uuidof(ICategoryInfo), IID_ICategoryInfo},
      {"IAlbumInfo", __uuidof(IAlbumInfo), IID_IAlbumInfo},
      {"IResourceDelta", __uuidof(IResourceDelta), IID_IResourceDelta},
      {"ICategoryDelta", __uuidof(ICategoryDelta), IID_ICategoryDelta},
      {"IAlbumDelta", __uuidof(IAlbumDelta), IID_IAlbumDelta},
      {"IPictureDelta", __uuidof(IPictureDelta), IID_IPictureDelta},
      {"IRepositoryDelta", __uuidof(IRepositoryDelta), IID_IRepositoryDelta},
      {"IRepositoryListener", __uuidof(IRepositoryListener), IID_IRepositoryListener},
  };
  for (const Case& c : cases) EXPECT_TRUE(IsEqualGUID(c.declared, c.constant)) << c.name;

  // The IDs the other modules and the main program already rely on.
  const IID repository = {0x7dd2f15e, 0x7fae, 0x4867, {0x84, 0x09, 0x49, 0xc7, 0x2d, 0xf2, 0xf2, 0x1d}};
  const IID picture = {0x15090b14, 0x019a, 0x4d2f, {0x8b, 0x61, 0xed, 0xb2, 0x36, 0x8d, 0xc7, 0xe1}};
  const IID listener = {0xb38bbd7c, 0x3e6f, 0x4406, {0x97, 0xf4, 0x11, 0x4b, 0x53, 0x7c, 0xa5, 0x3b}};
  const CLSID repositoryClass = {0x6b92131e, 0xb208, 0x47fb, {0xbe, 0x02, 0x66, 0xde, 0x2e, 0xae, 0xa7, 0x8e}};
  EXPECT_TRUE(IsEqualGUID(repository, IID_IRepository));
  EXPECT_TRUE(IsEqualGUID(picture, IID_IPicture));
  EXPECT_TRUE(IsEqualGUID(listener, IID_IRepositoryListener));
  EXPECT_TRUE(IsEqualGUID(repositoryClass, CLSID_Repository));
}

}  // namespace
