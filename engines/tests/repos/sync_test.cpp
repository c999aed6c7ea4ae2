// Albums follow their folders: synchronising finds added, removed and
// changed pictures; a missing folder keeps the records and reports the
// location; a relocated album keeps the records of files it finds again;
// deleting albums and categories removes records and cache, never a file.
#include <windows.h>
#include <wincodec.h>

#include "engines/sqlite_db.h"
#include "engines/values.h"
#include "image/image.h"
#include "repository_fixture.h"

namespace {

using namespace enginetest;
using namespace repos;

// `list` is a pointer to member, so one helper reads the added, the removed or the changed deltas.
// A delta must carry every bit of `flags`; with the default 0 that check passes for any value. Ids
// come back in list order, so comparing them with a one-element vector also proves there was no
// second entry.
std::vector<int64> DeltaIds(IAlbumDelta* album, qvresult (__stdcall IAlbumDelta::*list)(uint32*, IPictureDelta***),
                            uint32 flags = 0) {
  uint32 count = 0;
  IPictureDelta** array = nullptr;
  EXPECT_EQ((album->*list)(&count, &array), KEL_OK);
  std::vector<int64> ids;
  for (auto& delta : TakeList(count, array)) {
    uint32 f = 0;
    delta->GetChangeFlags(&f);
    EXPECT_EQ(f & flags, flags);
    // Stays -1 if the getter writes nothing.
    int64 id = -1;
    delta->GetPictureId(&id);
    ids.push_back(id);
  }
  return ids;
}


// Fixture whose listener records the deltas of the repository. Tests add the listener themselves,
// after their preparations, so that the creation of their albums is not counted by WaitFor.
class SyncTest : public RepositoryTest {
 public:
  // Returns -1 when the album has no picture of that name, so a result of 0 or more means found.
  int64 IdOfFile(IAlbum* album, const char* file) {
    for (auto& picture : Pictures(album)) {
      KEL::LocalString name;
      picture->GetFileName(name.Ptr());
      if (TextOf(name.Get()) == file) return IdOf(picture.Get());
    }
    return -1;
  }
  // Looks only at the newest recorded delta and returns a null pointer when none has been
  // recorded. Call it after WaitFor, or it may read the state from before the change.
  kelcore::InterfacePtr<IAlbumDelta> LastAlbumDelta(int64 albumId) {
    auto deltas = m_listener.Deltas();
    kelcore::InterfacePtr<IAlbumDelta> album;
    if (!deltas.empty()) deltas.back()->GetAlbumDelta(albumId, album.Receive());
    return album;
  }
  // The listener is a member of the fixture, so it is taken out before the base class cleans up.
  // This also runs for tests that stopped before AddListener and for a reopened repository, hence
  // the unchecked result.
  void TearDown() override {
    m_repository->RemoveListener(&m_listener);
    RepositoryTest::TearDown();
  }
  RecordingListener m_listener;
};

TEST_F(SyncTest, SynchronizingFindsAddedRemovedAndChangedPictures) {
  WriteJpeg(L"a.jpg", 50, 50, Bgra(1, 1, 1));
  WriteJpeg(L"b.jpg", 50, 50, Bgra(2, 2, 2));
  WriteJpeg(L"c.jpg", 50, 50, Bgra(3, 3, 3));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  const int64 albumId = IdOf(album.Get());
  const int64 b = IdOfFile(album.Get(), "b.jpg"), c = IdOfFile(album.Get(), "c.jpg");
  {
    auto pictures = Pictures(album.Get());
    // Index 1 is taken to be b.jpg, which relies on the list coming in the order a, b, c. The
    // share flag marks the record, so that a later check can tell a kept record from a new one.
    ASSERT_EQ(pictures[1]->SetShare(1), KEL_OK);
    ASSERT_EQ(pictures[1]->Commit(), KEL_OK);
  }
  ASSERT_EQ(m_repository->AddListener(&m_listener), KEL_OK);
  // The test's own changes to the folder.
  DeleteFileW((m_pictures / L"c.jpg").c_str());
  // The size goes from 50x50 to 90x60, which lets the width of 90 below prove that the picture was
  // read again.
  WriteJpeg(L"b.jpg", 90, 60, Bgra(2, 2, 2));
  WriteBytes(m_pictures / L"d.png",
             WicBytes(GUID_ContainerFormatPng, 10, 20, [](uint32_t, uint32_t) { return Bgra(4, 4, 4); }));
  // Taken after the test's own edits, so any later difference would come from the synchronisation.
  const auto files = Snapshot(m_pictures.Path());

  RecordingMonitor monitor;
  ASSERT_EQ(m_repository->StartWithSynchronize(&monitor), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(1));
  auto delta = LastAlbumDelta(albumId);
  ASSERT_TRUE(delta);
  uint32 flags = 0;
  delta->GetChangeFlags(&flags);
  // Compared whole and not masked: a location flag here would be an error, since the folder never
  // moved.
  EXPECT_EQ(flags, uint32(kAlbumChangeSynchronize | kAlbumChangePictures));
  // d.png has no id before the synchronisation, so it is looked up only now. The untouched a.jpg
  // must appear in none of the three lists.
  const int64 d = IdOfFile(album.Get(), "d.png");
  EXPECT_EQ(DeltaIds(delta.Get(), &IAlbumDelta::GetAddedPictureDeltas), std::vector<int64>{d});
  EXPECT_EQ(DeltaIds(delta.Get(), &IAlbumDelta::GetRemovedPictureDeltas), std::vector<int64>{c});
  EXPECT_EQ(DeltaIds(delta.Get(), &IAlbumDelta::GetChangedPictureDeltas, kPictureChangeImage), std::vector<int64>{b});

  kelcore::InterfacePtr<repos::IPicture> changed;
  ASSERT_EQ(m_repository->GetPicture(b, changed.Receive()), KEL_OK);
  uint32 width = 0;
  int32 shared = 0;
  changed->GetImageWidth(&width);
  changed->GetShare(&shared);
  EXPECT_EQ(width, 90u);
  EXPECT_EQ(shared, 1);  // the record kept its share flag
  EXPECT_EQ(Snapshot(m_pictures.Path()), files);
  EXPECT_EQ(monitor.Events().back(), "finish");

  // Nothing changed since: no change is reported.
  ASSERT_EQ(m_repository->StartWithSynchronize(nullptr), KEL_OK);
  // Silence cannot be waited for, so a new file causes one more delta. Exactly 2 recorded deltas,
  // the first run's and the one for e.jpg, show that the run in between reported nothing; a report
  // from it would make 3.
  WriteJpeg(L"e.jpg", 8, 8, Bgra(5, 5, 5));
  ASSERT_EQ(album->RunLocationTask(nullptr), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(2));
  EXPECT_EQ(m_listener.Deltas().size(), 2u);
}

TEST_F(SyncTest, MissingFolderKeepsThePicturesAndReportsTheLocation) {
  WriteJpeg(L"a.jpg", 50, 50, Bgra(1, 1, 1));
  WriteJpeg(L"b.jpg", 50, 50, Bgra(2, 2, 2));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  const int64 albumId = IdOf(album.Get());
  ASSERT_EQ(m_repository->AddListener(&m_listener), KEL_OK);
  // A sibling name keeps the folder on the same volume, where a directory can simply be renamed,
  // and back again later.
  const std::wstring away = m_pictures.Path() + L"-away";
  ASSERT_TRUE(MoveFileW(m_pictures.Path().c_str(), away.c_str()));

  // Starts at 1 so that the expected 0 must have been written by the call. A missing folder is an
  // answer here, not an error, so the result is still KEL_OK.
  int32 valid = 1;
  EXPECT_EQ(album->IsLocationValid(&valid), KEL_OK);
  EXPECT_EQ(valid, 0);
  ASSERT_EQ(album->RunLocationTask(nullptr), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(1));
  uint32 flags = 0;
  LastAlbumDelta(albumId)->GetChangeFlags(&flags);
  EXPECT_EQ(flags & kAlbumChangeLocation, uint32(kAlbumChangeLocation));
  uint32 count = 0;
  album->GetPictureCount(kPicturesAll, &count);
  EXPECT_EQ(count, 2u);
  // A full synchronisation must not take the missing folder for an empty one, which would remove
  // both records.
  ASSERT_EQ(m_repository->StartWithSynchronize(nullptr), KEL_OK);
  album->GetPictureCount(kPicturesAll, &count);
  EXPECT_EQ(count, 2u);

  // The return of the folder is a location change too: a second delta carries the same flag, and
  // validity goes from 0 to 1.
  ASSERT_TRUE(MoveFileW(away.c_str(), m_pictures.Path().c_str()));
  ASSERT_EQ(album->RunLocationTask(nullptr), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(2));
  LastAlbumDelta(albumId)->GetChangeFlags(&flags);
  EXPECT_EQ(flags & kAlbumChangeLocation, uint32(kAlbumChangeLocation));
  album->IsLocationValid(&valid);
  EXPECT_EQ(valid, 1);
}

TEST_F(SyncTest, RelocatedAlbumKeepsTheRecordsOfFilesFoundAgain) {
  WriteJpeg(L"a.jpg", 50, 50, Bgra(1, 1, 1));
  WriteJpeg(L"b.jpg", 50, 50, Bgra(2, 2, 2));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  const int64 albumId = IdOf(album.Get());
  const int64 a = IdOfFile(album.Get(), "a.jpg"), b = IdOfFile(album.Get(), "b.jpg");
  {
    auto pictures = Pictures(album.Get());
    pictures[0]->SetShare(1);
    ASSERT_EQ(pictures[0]->Commit(), KEL_OK);
  }
  // The new folder has a copy of a.jpg, no b.jpg and a new e.jpg, which gives one kept, one
  // removed and one added picture.
  TempFolder moved;
  ASSERT_TRUE(CopyFileW((m_pictures / L"a.jpg").c_str(), (moved / L"a.jpg").c_str(), TRUE));
  WriteBytes(moved / L"e.jpg", JpegBytes(20, 20, [](uint32_t, uint32_t) { return Bgra(7, 7, 7); }));
  ASSERT_EQ(m_repository->AddListener(&m_listener), KEL_OK);

  // The refused move comes first, so the real one also shows that the album still had its records
  // of a and b afterwards.
  EXPECT_EQ(album->Relocate(PathOf(m_pictures / L"none").Get(), nullptr), REPOS_E_LOCATION_MISSING);
  ASSERT_EQ(album->Relocate(PathOf(moved.Path()).Get(), nullptr), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(1));
  auto delta = LastAlbumDelta(albumId);
  ASSERT_TRUE(delta);
  uint32 flags = 0;
  delta->GetChangeFlags(&flags);
  EXPECT_EQ(flags & kAlbumChangeLocation, uint32(kAlbumChangeLocation));
  EXPECT_EQ(DeltaIds(delta.Get(), &IAlbumDelta::GetRemovedPictureDeltas), std::vector<int64>{b});
  EXPECT_EQ(DeltaIds(delta.Get(), &IAlbumDelta::GetChangedPictureDeltas, kPictureChangeLocation), std::vector<int64>{a});
  EXPECT_EQ(IdOfFile(album.Get(), "a.jpg"), a);
  kelcore::InterfacePtr<repos::IPicture> kept;
  ASSERT_EQ(m_repository->GetPicture(a, kept.Receive()), KEL_OK);
  int32 shared = 0;
  // The old id, the share flag and a path in the new folder together show that the record was kept
  // and only its location changed.
  kept->GetShare(&shared);
  EXPECT_EQ(shared, 1);
  kelcore::InterfacePtr<IPath> location;
  ASSERT_EQ(kept->GetLocation(location.Receive()), KEL_OK);
  KEL::LocalString native;
  location->GetNativeString(native.Ptr());
  EXPECT_EQ(engines::Wide(TextOf(native.Get())), moved / L"a.jpg");
  EXPECT_GE(IdOfFile(album.Get(), "e.jpg"), 0);
}

TEST_F(SyncTest, DeletingAlbumsAndCategoriesRemovesRecordsAndCacheNeverFiles) {
  TempFolder second;
  WriteJpeg(L"a.jpg", 50, 50, Bgra(1, 1, 1));
  WriteBytes(second / L"b.jpg", JpegBytes(40, 40, [](uint32_t, uint32_t) { return Bgra(2, 2, 2); }));
  kelcore::InterfacePtr<ICategory> trips = MakeCategory("Trips");
  kelcore::InterfacePtr<ICategory> gone = MakeCategory("Gone");
  kelcore::InterfacePtr<IAlbum> moving = MakeAlbum(m_pictures.Path(), IdOf(trips.Get()));
  kelcore::InterfacePtr<IAlbum> dropped = MakeAlbum(second.Path(), IdOf(gone.Get()));
  // Thumbnails are requested to put something into the image cache; without that, the count of 0
  // at the end would prove nothing.
  for (IAlbum* album : {moving.Get(), dropped.Get()}) {
    kelcore::InterfacePtr<image::IImage> thumbnail;
    ASSERT_EQ(Pictures(album)[0]->GetImage(kImageThumbnail, thumbnail.Receive()), KEL_OK);
  }
  const auto files = Snapshot(m_pictures.Path()), otherFiles = Snapshot(second.Path());
  ASSERT_EQ(m_repository->AddListener(&m_listener), KEL_OK);

  // The category goes but its album moves to the main category, so one delta must name both
  // categories and the album.
  ASSERT_EQ(trips->Delete(kDeleteKeepAlbums, 0, 0, nullptr), KEL_OK);
  ASSERT_TRUE(m_listener.WaitFor(1));
  auto delta = m_listener.Deltas()[0];
  kelcore::InterfacePtr<ICategoryDelta> removed, main;
  delta->GetCategoryDelta(IdOf(trips.Get()), removed.Receive());
  delta->GetCategoryDelta(kMainCategoryId, main.Receive());
  ASSERT_TRUE(removed && main);
  int32 type = -1;
  removed->GetType(&type);
  EXPECT_EQ(type, kDeltaRemoved);
  kelcore::InterfacePtr<IAlbumDelta> movedDelta;
  delta->GetAlbumDelta(IdOf(moving.Get()), movedDelta.Receive());
  ASSERT_TRUE(movedDelta);
  uint32 flags = 0;
  movedDelta->GetChangeFlags(&flags);
  EXPECT_EQ(flags, uint32(kAlbumChangeCategory));
  // This object was obtained before the move, so it is updated before its category is read.
  ASSERT_EQ(moving->Update(), KEL_OK);
  int64 category = -1;
  moving->GetCategoryId(&category);
  EXPECT_EQ(category, kMainCategoryId);

  // Two routes to the same end: one album goes with its category, the other is deleted directly.
  ASSERT_EQ(gone->Delete(kDeleteWithAlbums, 0, 0, nullptr), KEL_OK);
  ASSERT_EQ(moving->Delete(nullptr), KEL_OK);
  for (IAlbum* album : {moving.Get(), dropped.Get()}) {
    kelcore::InterfacePtr<IAlbum> none;
    // Looking up a deleted id succeeds with a null pointer, so the pointer has to be checked as
    // well. Album objects still held keep answering, with Exists giving 0.
    EXPECT_EQ(m_repository->GetAlbum(IdOf(album), none.Receive()), KEL_OK);
    EXPECT_FALSE(none);
    int32 exists = 1;
    EXPECT_EQ(album->Exists(&exists), KEL_OK);
    EXPECT_EQ(exists, 0);
  }
  // The repository is closed before the test opens the cache database itself, and the block closes
  // that database before the repository is opened again.
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  {
    engines::Database cache(engines::Utf8(m_profile / L"imagecache.db"), engines::Database::kReadOnly);
    EXPECT_EQ(cache.QueryInt("SELECT count(*) FROM images"), 0);
  }
  // TearDown calls the repository, so an open one is put back.
  m_repository = OpenRepository();
  EXPECT_EQ(Snapshot(m_pictures.Path()), files);
  EXPECT_EQ(Snapshot(second.Path()), otherFiles);
}

}  // namespace
