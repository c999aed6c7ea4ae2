// The repository module's interfaces: the header stands alone, every method
// sits in its slot, and the IDs are the ones callers are written against.
#include "repos/repository.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "id_text.h"
#include "slot_of.h"

namespace {

using namespace repos;

// Pins down the layout of the repository interfaces without opening a repository. Compile-time
// checks cover a callback's type and two base classes; the tests then compare slots read from
// member pointers with unbroken runs of numbers. Where an interface extends another, its run
// starts just after the base's last slot, so a method added to the base shifts the derived
// interfaces too. The last test compares declared IDs with their text.
static_assert(std::is_same_v<decltype(&IRepositoryListener::OnRepositoryChange),
                             qvresult (__stdcall IRepositoryListener::*)(IRepositoryDelta*)>,
              "interface methods use the COM calling convention");
// IPicture can be passed where an IResource is expected; its own slots therefore have to follow
// the inherited ones.
static_assert(std::is_base_of_v<qvIBase, IRepository> && std::is_base_of_v<IResource, IPicture>);

TEST(RepositoryHeader, ResourceSlots) {
  // Twelve methods from slot 3 end with Duplicate in 14, which is why the runs below start at 15.
  // A method added to IResource means changing this count and all three of those starts.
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
  // The run ends with Delete in slot 34, while ICategory's Delete is in 25. The two share a name
  // but no slot, so Delete can't be called through IResource.
  EXPECT_EQ(Consecutive(15, 20),
            SlotsOf(&IAlbum::GetCreateTime, &IAlbum::GetModifiedTime, &IAlbum::GetLocation, &IAlbum::IsLocationValid,
                    &IAlbum::GetCategoryId, &IAlbum::SetCategoryId, &IAlbum::GetCategory, &IAlbum::GetSortMethod,
                    &IAlbum::SetSortMethod, &IAlbum::GetSortDirection, &IAlbum::SetSortDirection, &IAlbum::HasCover,
                    &IAlbum::GetCover, &IAlbum::SetCover, &IAlbum::GetPictureCount, &IAlbum::GetPictures,
                    &IAlbum::GetPictureEnumerator, &IAlbum::RunLocationTask, &IAlbum::Relocate, &IAlbum::Delete));
  // GetImage closes this run in slot 29. No Delete is listed for pictures, unlike the other two
  // kinds.
  EXPECT_EQ(Consecutive(15, 15),
            SlotsOf(&IPicture::GetAlbumId, &IPicture::GetAlbum, &IPicture::GetLocation, &IPicture::GetShare,
                    &IPicture::SetShare, &IPicture::GetFileName, &IPicture::GetFileSize,
                    &IPicture::GetFileModifiedTime, &IPicture::GetImageFormat, &IPicture::GetImageWidth,
                    &IPicture::GetImageHeight, &IPicture::IsImageCached, &IPicture::GetImageSize,
                    &IPicture::GetCustomImageSize, &IPicture::GetImage));
}

TEST(RepositoryHeader, RepositorySlots) {
  // Open is in slot 3 and RunOperation, the last of 22, in 24. The result compares as a whole
  // vector, so a method missing from the list fails as surely as one out of place.
  EXPECT_EQ(Consecutive(3, 22),
            SlotsOf(&IRepository::Open, &IRepository::Close, &IRepository::GetId, &IRepository::GetVersion,
                    &IRepository::GetProperty, &IRepository::SetProperty, &IRepository::AddListener,
                    &IRepository::RemoveListener, &IRepository::GetMainCategory, &IRepository::GetCategoryCount,
                    &IRepository::GetCategories, &IRepository::GetCategory, &IRepository::CreateCategory,
                    &IRepository::GetAlbumCount, &IRepository::GetAlbums, &IRepository::GetAlbum,
                    &IRepository::CreateAlbum, &IRepository::GetPicture, &IRepository::BeginTransaction,
                    &IRepository::StartWithSynchronize, &IRepository::StartWithoutSynchronize,
                    &IRepository::RunOperation));
  // Even with a single method the slot matters: 3 shows that nothing was declared ahead of it.
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IRepositoryTransaction::Commit));
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IRepositoryListener::OnRepositoryChange));
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IRepositoryOperation::Run));
  EXPECT_EQ(Consecutive(3, 1), SlotsOf(&IOperationListener::OnDone));
}

TEST(RepositoryHeader, DescriptionSlots) {
  // These records start at 3 and not at 15: they don't extend IResource, although they repeat some
  // of its method names.
  EXPECT_EQ(Consecutive(3, 10),
            SlotsOf(&ICategoryInfo::GetName, &ICategoryInfo::SetName, &ICategoryInfo::GetBrief,
                    &ICategoryInfo::SetBrief, &ICategoryInfo::GetAuthorizeMethod, &ICategoryInfo::SetAuthorizeMethod,
                    &ICategoryInfo::GetPassword, &ICategoryInfo::SetPassword, &ICategoryInfo::GetPasswordHint,
                    &ICategoryInfo::SetPasswordHint));
  // The location pair comes first here, so GetName is in slot 7, whereas in ICategoryInfo it is in
  // 3.
  EXPECT_EQ(Consecutive(3, 10),
            SlotsOf(&IAlbumInfo::GetLocation, &IAlbumInfo::SetLocation, &IAlbumInfo::GetCategoryId,
                    &IAlbumInfo::SetCategoryId, &IAlbumInfo::GetName, &IAlbumInfo::SetName, &IAlbumInfo::GetBrief,
                    &IAlbumInfo::SetBrief, &IAlbumInfo::GetCover, &IAlbumInfo::SetCover));
}

TEST(RepositoryHeader, DeltaSlots) {
  // This base fills slots 3 to 5, so the three delta kinds below each continue at 6.
  EXPECT_EQ(Consecutive(3, 3),
            SlotsOf(&IResourceDelta::GetResourceId, &IResourceDelta::GetType, &IResourceDelta::GetChangeFlags));
  EXPECT_EQ(Consecutive(6, 1), SlotsOf(&ICategoryDelta::GetCategoryId));
  EXPECT_EQ(Consecutive(6, 1), SlotsOf(&IPictureDelta::GetPictureId));
  // Five methods from 6 put GetChangedPictureDeltas in slot 10.
  EXPECT_EQ(Consecutive(6, 5),
            SlotsOf(&IAlbumDelta::GetAlbumId, &IAlbumDelta::GetPictureDeltas, &IAlbumDelta::GetAddedPictureDeltas,
                    &IAlbumDelta::GetRemovedPictureDeltas, &IAlbumDelta::GetChangedPictureDeltas));
  // Starts at 3 again, because the repository's delta gathers the other deltas and doesn't extend
  // IResourceDelta. GetPictureDelta ends the run in 13.
  EXPECT_EQ(Consecutive(3, 11),
            SlotsOf(&IRepositoryDelta::GetCategoryDeltas, &IRepositoryDelta::GetAddedCategoryDeltas,
                    &IRepositoryDelta::GetRemovedCategoryDeltas, &IRepositoryDelta::GetChangedCategoryDeltas,
                    &IRepositoryDelta::GetAlbumDeltas, &IRepositoryDelta::GetAddedAlbumDeltas,
                    &IRepositoryDelta::GetRemovedAlbumDeltas, &IRepositoryDelta::GetChangedAlbumDeltas,
                    &IRepositoryDelta::GetCategoryDelta, &IRepositoryDelta::GetAlbumDelta,
                    &IRepositoryDelta::GetPictureDelta));
}

// The IDs the main program and the user-interface library name in text.
TEST(RepositoryHeader, IdsCallersUse) {
  struct Case {
    const char* name;
    // A reference to the declared constant, not a copy of the ID.
    const qvID& declared;
    const char* text;
  };
  const Case cases[] = {
      {"IRepository", IRepository::kIID, "{7DD2F15E-7FAE-4867-8409-49C72DF2F21D}"},
      {"repository class", kRepositoryCid, "{6B92131E-B208-47FB-BE02-66DE2EAEA78E}"},
      {"IRepositoryListener", IRepositoryListener::kIID, "{B38BBD7C-3E6F-4406-97F4-114B537CA53B}"},
      {"IPicture", IPicture::kIID, "{15090B14-019A-4D2F-8B61-EDB2368DC7E1}"},
      {"IRepositoryOperation", IRepositoryOperation::kIID, "{49E73651-53E1-44C1-9A7B-DF4EF3D9D982}"},
      {"IOperationListener", IOperationListener::kIID, "{C1688723-63EA-4340-8516-66201DCF93CD}"},
  };
  // IdText returns a std::string, so EXPECT_EQ compares characters here. The name is printed on
  // failure, as the ID text alone wouldn't tell which entry was wrong.
  for (const Case& c : cases) EXPECT_EQ(IdText(c.declared), c.text) << c.name;
}

}  // namespace
