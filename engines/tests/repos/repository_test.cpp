// The repository through the component manager: albums made from folders,
// categories, properties and share flags that outlive a reopen, passwords
// that are not kept readable in the file, resource objects that commit only
// what they changed, covers, and files it refuses to open.
#include <windows.h>
#include <wincodec.h>

#include <algorithm>

#include "db/data_service.h"
#include "engines/schema.h"
#include "engines/values.h"
#include "image/image.h"
#include "images.h"
#include "repository_fixture.h"

namespace {

using namespace enginetest;
using namespace repos;

TEST_F(RepositoryTest, AlbumFromAFolderHoldsItsPicturesWithSizesAndThumbnails) {
  WriteJpeg(L"beach.jpg", 800, 600, Bgra(20, 120, 220));
  WriteBytes(m_pictures / L"logo.png",
             WicBytes(GUID_ContainerFormatPng, 90, 300, [](uint32_t, uint32_t) { return Bgra(250, 10, 10); }));
  // A file that is no picture lies in the same folder; the count of 2 below shows that it is
  // skipped, not reported as a failure.
  const std::string text = "not a picture at all";
  WriteBytes(m_pictures / L"notes.txt", std::vector<uint8_t>(text.begin(), text.end()));

  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  ASSERT_TRUE(album);
  uint32 count = 0;
  EXPECT_EQ(album->GetPictureCount(kPicturesAll, &count), KEL_OK);
  EXPECT_EQ(count, 2u);
  auto pictures = Pictures(album.Get());
  ASSERT_EQ(pictures.size(), 2u);
  struct Expected {
    const char* file;
    int32 format;
    uint32 width, height;
    ImageSize thumbnail;
  };
  // In name order: "beach" before "logo".
  const Expected expected[] = {{"beach.jpg", image::kFormatJpeg, 800, 600, {120, 90}},
                               {"logo.png", image::kFormatPng, 90, 300, {36, 120}}};
  // Thumbnails keep the proportions, with the longer side at 120: 800x600 gives 600 * 120 / 800 =
  // 90 for the height, and 90x300 gives 90 * 120 / 300 = 36 for the width.
  for (size_t i = 0; i < 2; ++i) {
    repos::IPicture* picture = pictures[i].Get();
    KEL::LocalString file;
    ASSERT_EQ(picture->GetFileName(file.Ptr()), KEL_OK);
    EXPECT_EQ(TextOf(file.Get()), expected[i].file);
    int32 format = 0;
    uint32 width = 0, height = 0;
    picture->GetImageFormat(&format);
    picture->GetImageWidth(&width);
    picture->GetImageHeight(&height);
    EXPECT_EQ(format, expected[i].format);
    EXPECT_EQ(width, expected[i].width);
    EXPECT_EQ(height, expected[i].height);
    kelcore::InterfacePtr<image::IImage> thumbnail;
    ASSERT_EQ(picture->GetImage(kImageThumbnail, thumbnail.Receive()), KEL_OK) << expected[i].file;
    EXPECT_EQ(SizeOf(thumbnail.Get()), expected[i].thumbnail);
    uint32 w = 0, h = 0;
    // The size reported on its own must agree with that of the image handed out.
    EXPECT_EQ(picture->GetImageSize(kImageThumbnail, &w, &h), KEL_OK);
    EXPECT_EQ((ImageSize{w, h}), expected[i].thumbnail);
  }
  int64 size = 0;
  EXPECT_EQ(pictures[0]->GetFileSize(&size), KEL_OK);
  EXPECT_EQ(size, int64(ReadAll(m_pictures / L"beach.jpg").size()));
  // The album is named after its folder and sits in the main category.
  kelcore::InterfacePtr<ICategory> category;
  ASSERT_EQ(album->GetCategory(category.Receive()), KEL_OK);
  // MakeAlbum passed -1 as the category, and the album reports the main category's real id.
  EXPECT_EQ(IdOf(category.Get()), kMainCategoryId);
  kelcore::InterfacePtr<IPath> location;
  ASSERT_EQ(album->GetLocation(location.Receive()), KEL_OK);
  KEL::LocalString last;
  location->GetLastSegment(last.Ptr());
  EXPECT_EQ(NameOf(album.Get()), TextOf(last.Get()));
}

TEST_F(RepositoryTest, PropertiesAndShareFlagsSurviveAReopen) {
  WriteJpeg(L"a.jpg", 64, 64, Bgra(1, 2, 3));
  WriteJpeg(L"b.jpg", 64, 64, Bgra(4, 5, 6));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  const int64 albumId = IdOf(album.Get());
  auto pictures = Pictures(album.Get());
  ASSERT_EQ(pictures.size(), 2u);
  // Sharing the second picture, b.jpg, leaves one on each side, so a filter that ignored the flag
  // would give a wrong count.
  ASSERT_EQ(pictures[1]->SetShare(1), KEL_OK);
  ASSERT_EQ(pictures[1]->Commit(), KEL_OK);
  KEL::LocalString value("AAAABBBBCCCC");
  ASSERT_EQ(m_repository->SetProperty("node.signup.status", &value.Get()), KEL_OK);
  KEL::LocalString id;
  // The repository's own id must be there from the start and be the same after the reopen.
  ASSERT_EQ(m_repository->GetId(id.Ptr()), KEL_OK);
  EXPECT_FALSE(TextOf(id.Get()).empty());

  Reopen();
  KEL::LocalString read, idAgain;
  EXPECT_EQ(m_repository->GetProperty("node.signup.status", read.Ptr()), KEL_OK);
  EXPECT_EQ(TextOf(read.Get()), "AAAABBBBCCCC");
  EXPECT_EQ(m_repository->GetId(idAgain.Ptr()), KEL_OK);
  EXPECT_EQ(TextOf(idAgain.Get()), TextOf(id.Get()));
  KEL::LocalString absent;
  // A property that was not set is no error: the call gives KEL_S_FALSE and a null string, which
  // is not the same as an empty one.
  EXPECT_EQ(m_repository->GetProperty("never.set", absent.Ptr()), KEL_S_FALSE);
  EXPECT_TRUE(KEL_StringIsNull(&absent.Get()));

  kelcore::InterfacePtr<IAlbum> again;
  // Fetched anew by id, so the share flag is read through the reopened repository and not from the
  // objects used to set it.
  ASSERT_EQ(m_repository->GetAlbum(albumId, again.Receive()), KEL_OK);
  uint32 shared = 0, unshared = 0;
  again->GetPictureCount(kPicturesShared, &shared);
  again->GetPictureCount(kPicturesUnshared, &unshared);
  EXPECT_EQ(shared, 1u);
  EXPECT_EQ(unshared, 1u);
  auto sharedPictures = Pictures(again.Get(), kPicturesShared);
  ASSERT_EQ(sharedPictures.size(), 1u);
  KEL::LocalString file;
  sharedPictures[0]->GetFileName(file.Ptr());
  EXPECT_EQ(TextOf(file.Get()), "b.jpg");

  KEL::LocalString none;
  // Setting a null string removes the property; reading it then gives KEL_S_FALSE, as for one that
  // was not set.
  KEL_StringSetNull(none.Ptr(), 1);
  ASSERT_EQ(m_repository->SetProperty("node.signup.status", &none.Get()), KEL_OK);
  EXPECT_EQ(m_repository->GetProperty("node.signup.status", read.Ptr()), KEL_S_FALSE);
}

TEST_F(RepositoryTest, CategoriesByAccessWithoutTheMainOne) {
  // Created out of alphabetical order, so the expected lists also show that categories come sorted
  // by name.
  MakeCategory("Family", kAuthorizePassword, "sesame");
  MakeCategory("Public", kAuthorizePublic);
  MakeCategory("Mine", kAuthorizePrivate);
  struct Case {
    uint32 mask;
    std::vector<std::string> names;
  };
  // The mask combines access methods with OR, and a category is listed if its own method is in it.
  // No category here uses kAuthorizeRequest, so that case expects an empty list with a successful
  // call.
  const Case cases[] = {
      {kAuthorizeAny, {"Family", "Mine", "Public"}},
      {kAuthorizePublic | kAuthorizePrivate, {"Mine", "Public"}},
      {kAuthorizeRequest, {}},
  };
  for (const Case& c : cases) {
    // Starts at 99 so that a count left unwritten does not match the empty case.
    uint32 count = 99;
    EXPECT_EQ(m_repository->GetCategoryCount(c.mask, &count), KEL_OK);
    EXPECT_EQ(count, c.names.size());
    ICategory** array = nullptr;
    ASSERT_EQ(m_repository->GetCategories(c.mask, &count, &array), KEL_OK);
    std::vector<std::string> names;
    for (auto& category : TakeList(count, array)) {
      int32 type = -1;
      category->GetType(&type);
      // The main category must stay out of the list under each of these masks; it is fetched
      // separately below.
      EXPECT_EQ(type, kCategoryUser);
      names.push_back(NameOf(category.Get()));
    }
    EXPECT_EQ(names, c.names) << c.mask;
  }
  kelcore::InterfacePtr<ICategory> main;
  ASSERT_EQ(m_repository->GetMainCategory(main.Receive()), KEL_OK);
  int32 type = -1;
  main->GetType(&type);
  EXPECT_EQ(type, kCategoryMain);
  // The main category can't be deleted, even when its albums are to be kept.
  EXPECT_EQ(main->Delete(kDeleteKeepAlbums, 0, 0, nullptr), REPOS_E_READ_ONLY);
  kelcore::InterfacePtr<ICategory> unknown;
  // An unknown id gives KEL_OK and an empty pointer, so callers must check the pointer as well as
  // the code.
  EXPECT_EQ(m_repository->GetCategory(12345, unknown.Receive()), KEL_OK);
  EXPECT_FALSE(unknown);
}

// A stored access that is none of the four (a damaged or altered database)
// reads as private in every way the repository gives it, and no such value
// is ever stored.
TEST_F(RepositoryTest, AnUnknownStoredAccessIsPrivate) {
  // The category object is a temporary released at the end of the statement, so just the id is
  // left when the repository closes.
  const int64 three = IdOf(MakeCategory("Three", kAuthorizePublic).Get());
  const int64 zero = IdOf(MakeCategory("Zero", kAuthorizePassword, "sesame").Get());
  const int64 high = IdOf(MakeCategory("High", kAuthorizeRequest).Get());
  MakeCategory("Public", kAuthorizePublic);
  // Closed before the rows are changed through a database connection of the test's own. The inner
  // scope closes that connection before the repository opens again.
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  m_repository.Reset();
  {
    engines::Database db(engines::Utf8(m_profile / L"repository.db"), engines::Database::kReadWriteCreate);
    db.Exec(("UPDATE categories SET authorize = 3 WHERE id = " + std::to_string(three)).c_str());
    db.Exec(("UPDATE categories SET authorize = 0 WHERE id = " + std::to_string(zero)).c_str());
    // 4294967300 is 2^32 + 4. Cut down to 32 bits it would read as 4, so the stored value has to
    // be judged at full width to come out as private.
    db.Exec(("UPDATE categories SET authorize = 4294967300 WHERE id = " + std::to_string(high)).c_str());
  }
  m_repository = OpenRepository();
  for (int64 id : {three, zero, high}) {
    kelcore::InterfacePtr<ICategory> category;
    ASSERT_EQ(m_repository->GetCategory(id, category.Receive()), KEL_OK);
    ASSERT_TRUE(category);
    uint32 method = 0;
    EXPECT_EQ(category->GetAuthorizeMethod(&method), KEL_OK);
    EXPECT_EQ(method, static_cast<uint32>(kAuthorizePrivate)) << id;
    // The setter refuses such values at once, before any Commit. 0 has no bit set, 3 and 0x8001
    // have two each.
    for (uint32 bad : {0u, 3u, 0x8001u}) EXPECT_EQ(category->SetAuthorizeMethod(bad), KEL_E_INVALIDARG) << bad;
  }
  struct Case {
    uint32 mask;
    std::vector<std::string> names;
  };
  // The masks must agree with GetAuthorizeMethod: the three altered rows are left out when private
  // is not asked for, whatever access they were created with, and appear when it is.
  const Case cases[] = {
      {kAuthorizePublic | kAuthorizePassword | kAuthorizeRequest, {"Public"}},
      {kAuthorizePrivate, {"High", "Three", "Zero"}},
  };
  for (const Case& c : cases) {
    uint32 count = 99;
    EXPECT_EQ(m_repository->GetCategoryCount(c.mask, &count), KEL_OK);
    EXPECT_EQ(count, c.names.size()) << c.mask;
    ICategory** array = nullptr;
    ASSERT_EQ(m_repository->GetCategories(c.mask, &count, &array), KEL_OK);
    std::vector<std::string> names;
    for (auto& category : TakeList(count, array)) names.push_back(NameOf(category.Get()));
    EXPECT_EQ(names, c.names) << c.mask;
  }
  // A new category with such a value is refused.
  auto info = Create<ICategoryInfo>(kCategoryInfoCid);
  KEL::LocalString name("Bad");
  ASSERT_EQ(info->SetName(&name.Get()), KEL_OK);
  // Refused by the info object itself, so the value does not get as far as CreateCategory.
  EXPECT_EQ(info->SetAuthorizeMethod(3), KEL_E_INVALIDARG);
}

TEST_F(RepositoryTest, CategoryPasswordIsStoredEncryptedAndReadsBack) {
  // An unusual text, so a match in the file's bytes would not be chance.
  const char* secret = "Zq7-unusual-secret";
  kelcore::InterfacePtr<ICategory> category = MakeCategory("Friends", kAuthorizePassword, secret);
  const int64 id = IdOf(category.Get());
  // Released before the repository closes; the category is fetched again by id after the reopen.
  category.Reset();
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  // Neither the database nor its journal holds the text.
  for (const wchar_t* file : {L"repository.db", L"repository.db-wal"}) {
    std::vector<uint8_t> bytes = ReadAll(m_profile / file);
    // Searches the raw bytes for the password as plain characters. If the journal does not exist,
    // ReadAll gives no bytes and the search finds nothing.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret, secret + strlen(secret)), bytes.end()) << file;
  }
  m_repository = OpenRepository();
  ASSERT_EQ(m_repository->GetCategory(id, category.Receive()), KEL_OK);
  KEL::LocalString password;
  ASSERT_EQ(category->GetPassword(password.Ptr()), KEL_OK);
  EXPECT_EQ(TextOf(password.Get()), secret);
}

TEST_F(RepositoryTest, CommitStoresOnlyWhatTheObjectChanged) {
  WriteJpeg(L"a.jpg", 32, 32, Bgra(9, 9, 9));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  kelcore::InterfacePtr<IResource> copy;
  // The copy stands for the same stored album but keeps its own pending changes, like a second
  // user of it.
  ASSERT_EQ(album->Duplicate(copy.Receive()), KEL_OK);
  kelcore::InterfacePtr<IAlbum> other;
  ASSERT_EQ(copy->QueryInterface(IAlbum::kIID, other.ReceiveVoid()), KEL_OK);

  // Starts at 1 so that the expected 0 must have been written by the call.
  int32 dirty = 1;
  EXPECT_EQ(album->IsDirty(&dirty), KEL_OK);
  EXPECT_EQ(dirty, 0);
  KEL::LocalString name("Summer"), empty("");
  ASSERT_EQ(album->SetName(&name.Get()), KEL_OK);
  // The refused name leaves the pending "Summer" in place, as the later commit shows.
  EXPECT_EQ(album->SetName(&empty.Get()), KEL_E_INVALIDARG);
  album->IsDirty(&dirty);
  EXPECT_EQ(dirty, 1);
  ASSERT_EQ(other->SetSortDirection(kSortDescending), KEL_OK);
  EXPECT_EQ(other->SetSortMethod(7), KEL_E_INVALIDARG);
  // Committed before `album`, which still holds the old direction. If a commit wrote all fields,
  // the next one would undo this change.
  ASSERT_EQ(other->Commit(), KEL_OK);
  ASSERT_EQ(album->Commit(), KEL_OK);  // the name only: the other object's direction stays
  album->IsDirty(&dirty);
  EXPECT_EQ(dirty, 0);

  kelcore::InterfacePtr<IAlbum> fresh;
  ASSERT_EQ(m_repository->GetAlbum(IdOf(album.Get()), fresh.Receive()), KEL_OK);
  int32 direction = -1, revision = -1;
  fresh->GetSortDirection(&direction);
  fresh->GetRevision(&revision);
  EXPECT_EQ(NameOf(fresh.Get()), "Summer");
  EXPECT_EQ(direction, kSortDescending);
  // Two commits have been stored by now, the copy's and the album's.
  EXPECT_EQ(revision, 2);
  // An uncommitted change is dropped by Update.
  KEL::LocalString other_name("Winter");
  ASSERT_EQ(fresh->SetName(&other_name.Get()), KEL_OK);
  ASSERT_EQ(fresh->Update(), KEL_OK);
  EXPECT_EQ(NameOf(fresh.Get()), "Summer");
  // A category that does not exist is refused at the commit.
  ASSERT_EQ(fresh->SetCategoryId(999), KEL_OK);
  EXPECT_EQ(fresh->Commit(), REPOS_E_NOT_FOUND);
}

TEST_F(RepositoryTest, PicturesComeInTheAlbumsSortOrder) {
  const std::pair<const wchar_t*, uint32_t> files[] = {{L"b.jpg", 300}, {L"a.jpg", 100}, {L"c.jpg", 200}};
  // The pattern varies from pixel to pixel, so the files grow with their sides, and byte sizes
  // order like the dimensions. A flat colour would compress to much the same few bytes.
  for (const auto& [name, side] : files) WriteBytes(m_pictures / name, JpegBytes(side, side, [](uint32_t x, uint32_t y) { return x * y; }));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  // Asks for a new enumerator at each call, so it reads the order in force at that moment. The
  // names come without the file extension: "a" for a.jpg.
  auto names = [&] {
    std::vector<std::string> out;
    kelcore::InterfacePtr<qvIEnumerator> pictures;
    EXPECT_EQ(album->GetPictureEnumerator(kPicturesAll, pictures.Receive()), KEL_OK);
    bool more = false;
    // Ends on a failed call as well as at the end of the list.
    while (KEL_SUCCEEDED(pictures->HasMoreElements(&more)) && more) {
      kelcore::InterfacePtr<qvIBase> next;
      EXPECT_EQ(pictures->GetNext(next.Receive()), KEL_OK);
      kelcore::InterfacePtr<repos::IPicture> picture;
      EXPECT_EQ(next->QueryInterface(repos::IPicture::kIID, picture.ReceiveVoid()), KEL_OK);
      out.push_back(NameOf(picture.Get()));
    }
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(album->SetSortMethod(kSortBySize), KEL_OK);
  ASSERT_EQ(album->SetSortDirection(kSortDescending), KEL_OK);
  ASSERT_EQ(album->Commit(), KEL_OK);
  // By side, from large to small: b is 300, c is 200, a is 100. By name the order would be c, b,
  // a, so the result shows that both the method and the direction took effect.
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(RepositoryTest, CoverIsStoredAndRemoved) {
  WriteJpeg(L"a.jpg", 32, 32, Bgra(9, 9, 9));
  kelcore::InterfacePtr<IAlbum> album = MakeAlbum(m_pictures.Path());
  auto service = Service<image::IImageService>(image::kImageServiceCid);
  kelcore::InterfacePtr<image::IImage> canvas;
  ASSERT_EQ(service->CreateImage(640, 640, 32, 0, Bgra(200, 30, 60), 0, canvas.Receive()), KEL_OK);
  int32 has = 1;
  album->HasCover(&has);
  EXPECT_EQ(has, 0);
  kelcore::InterfacePtr<image::IImage> cover;
  // An album without a cover gives KEL_OK and an empty pointer.
  EXPECT_EQ(album->GetCover(nullptr, cover.Receive()), KEL_OK);
  EXPECT_FALSE(cover);

  // Takes effect without a Commit: the album fetched next already has the cover.
  ASSERT_EQ(album->SetCover(canvas.Get()), KEL_OK);
  kelcore::InterfacePtr<IAlbum> fresh;
  ASSERT_EQ(m_repository->GetAlbum(IdOf(album.Get()), fresh.Receive()), KEL_OK);
  fresh->HasCover(&has);
  EXPECT_EQ(has, 1);
  ASSERT_EQ(fresh->GetCover(nullptr, cover.Receive()), KEL_OK);
  ASSERT_TRUE(cover);
  EXPECT_EQ(SizeOf(cover.Get()), (ImageSize{640, 640}));
  // Allows a small difference in the middle pixel, so a cover stored with slight loss still
  // passes.
  EXPECT_LE(ChannelDistance(PixelAt(cover.Get(), 320, 320), Bgra(200, 30, 60)), 4);

  ASSERT_EQ(fresh->SetCover(nullptr), KEL_OK);
  // This object was loaded before the cover was removed through `fresh`; Update makes it read the
  // stored state.
  EXPECT_EQ(album->Update(), KEL_OK);
  album->HasCover(&has);
  EXPECT_EQ(has, 0);
}

TEST_F(RepositoryTest, DatabaseOfAnotherSchemaOrDamagedIsNotOpened) {
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  // Stays null to the end of the test, so TearDown has nothing to close.
  m_repository.Reset();
  const std::wstring file = m_profile / L"repository.db";
  struct Case {
    const char* name;
    std::function<void()> make;
    qvresult code;
  };
  const Case cases[] = {
      {"older schema",
       [&] {
         // Each case starts from an emptied profile. The folder itself is created again after the
         // tree is removed.
         RemoveTree(m_profile.Path());
         CreateDirectoryW(m_profile.Path().c_str(), nullptr);
         engines::Database db(engines::Utf8(file), engines::Database::kReadWriteCreate);
         // Builds the tables of schema 1, which the repository refuses to open; the database
         // closes when the lambda returns, before the snapshot is taken.
         engines::schema::Create(db, 1);
       },
       REPOS_E_SCHEMA},
      {"no database, with a journal",
       [&] {
         RemoveTree(m_profile.Path());
         CreateDirectoryW(m_profile.Path().c_str(), nullptr);
         // Noise in place of the database and of its journal: the files must be reported as
         // damaged, not replaced by a new database.
         WriteBytes(file, NoiseBytes(8192, 4));
         WriteBytes(file + L"-wal", NoiseBytes(4096, 5));
       },
       REPOS_E_DAMAGED},
  };
  for (const Case& c : cases) {
    c.make();
    // Taken after the case is set up and before Open, so a difference can come just from the
    // attempt to open.
    const auto before = Snapshot(m_profile.Path());
    auto repository = Create<IRepository>(kRepositoryCid);
    EXPECT_EQ(repository->Open(FileAt(m_profile.Path()).Get(), 0, 0), c.code) << c.name;
    kelcore::InterfacePtr<ICategory> main;
    // A failed Open leaves the object usable but not open, and further calls say so.
    EXPECT_EQ(repository->GetMainCategory(main.Receive()), REPOS_E_NOT_OPEN);
    // Released before the second snapshot, so changes made while letting go would show too.
    repository.Reset();
    // Nothing of the files was changed, nothing removed.
    auto after = Snapshot(m_profile.Path());
    // A file that was removed is missing from `after`; the lookup then adds an empty entry, which
    // does not match the bytes it had.
    for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << c.name;
  }
}

// The start-up order of the main program: the data service first, then the
// repository on the files it prepared.
TEST_F(RepositoryTest, OpensWhatTheDataServiceUpgraded) {
  ASSERT_EQ(m_repository->Close(0), KEL_OK);
  m_repository.Reset();
  // Drops the database SetUp created, so that the one with the older schema takes its place.
  RemoveTree(m_profile.Path());
  CreateDirectoryW(m_profile.Path().c_str(), nullptr);
  {
    engines::Database db(engines::Utf8(m_profile / L"repository.db"), engines::Database::kReadWriteCreate);
    engines::schema::Create(db, 1);
    // A row written under the old schema; finding it at the end shows that the upgrade kept the
    // data.
    db.Exec("INSERT INTO albums(category_id, name, location, create_time, modified_time) VALUES (0, 'Old', 'C:\\x', 1, 1)");
  }
  auto service = Create<db::IDataService>(db::kDataServiceCid);
  // The order matters: Initialize is given the profile, SetAction chooses the upgrade, and Start
  // comes last, before the repository opens the file.
  ASSERT_EQ(service->Initialize(FileAt(m_profile.Path()).Get()), KEL_OK);
  ASSERT_EQ(service->SetAction(db::kActionUpgrade), KEL_OK);
  ASSERT_EQ(service->Start(), KEL_OK);
  // Open refuses a schema 1 database with REPOS_E_SCHEMA, so the KEL_OK expected inside
  // OpenRepository shows that the upgrade was done.
  m_repository = OpenRepository();
  IAlbum** array = nullptr;
  uint32 count = 0;
  ASSERT_EQ(m_repository->GetAlbums(&count, &array), KEL_OK);
  auto albums = TakeList(count, array);
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(NameOf(albums[0].Get()), "Old");
}

}  // namespace
