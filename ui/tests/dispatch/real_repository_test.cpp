// The dispatch objects over the repository module itself (repos.dll, with
// image.dll reading the pictures): a profile and a folder of pictures of
// the test's own, read and written by name as a page does and through the
// vtables as the program does, and a commit reaching an advised sink.
#include <algorithm>
#include <thread>

#include "bmp_files.h"
#include "dispatch_support.h"
#include "repos/repository.h"
#include "temp_folder.h"

namespace {

using testsupport::TempFolder;

// The name hides the Win32 function inside this namespace. A failed ASSERT_NE returns from this
// helper alone, so the calling set-up runs on with the failure recorded.
void WriteFile(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The leading :: picks the Win32 function; without it the lookup would stop at the helper above,
  // which takes other arguments.
  EXPECT_TRUE(::WriteFile(file, data, DWORD(size), &written, nullptr));
  CloseHandle(file);
}

template <class I>
kelcore::InterfacePtr<I> CreateComponent(const qvID& cid) {
  kelcore::InterfacePtr<qvIComponentManager> components;
  EXPECT_EQ(KEL_GetComponents(components.Receive()), KEL_OK);
  kelcore::InterfacePtr<I> object;
  EXPECT_EQ(components->CreateInstance(cid, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK);
  return object;
}

// Converts in two passes: the first, with no buffer, returns the number of bytes needed. The
// length -1 makes that number include the terminating zero, which the last step cuts off. L"C:\é"
// needs 5 bytes and the zero, so the string is made with 6 and ends with 5.
std::string Utf8(const std::wstring& text) {
  std::string out(size_t(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], int(out.size()), nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Holds a framework string for the length of a scope. The pointer from Get is good while the Text
// lives, so the object has to outlast the calls that use it.
class Text {
 public:
  explicit Text(const std::string& value) {
    KEL_StringAlloc(&m_container, value.data(), uint32(value.size()), 0);
  }
  ~Text() { KEL_StringFree(&m_container); }
  const qvStringContainer* Get() const { return &m_container; }

 private:
  qvStringContainer m_container;
};

// Starts each test with a repository opened on an empty temporary profile, holding one password
// category and one album over a folder of two bitmaps and a text file. The dispatch object is
// attached and the sink advised, with the set-up's own notifications already dropped.
class RealRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both modules come before the first CreateComponent, which finds their classes by ID. A fatal
    // failure in SetUp skips the test body, but TearDown still runs.
    ASSERT_EQ(RegisterModule("image.dll"), KEL_OK);
    ASSERT_EQ(RegisterModule("repos.dll"), KEL_OK);
    m_repository = CreateComponent<repos::IRepository>(repos::kRepositoryCid);
    // CreateComponent records a failure and returns anyway, so the pointer is tested here before
    // Open goes through it.
    ASSERT_TRUE(m_repository);
    kelcore::InterfacePtr<qvILocalFile> profile;
    qvWStringContainer path;
    KEL_WStringAlloc(&path, m_profile.Path().c_str(), KEL_STRING_MEASURE, 0);
    ASSERT_EQ(KEL_NewFile(&path, 0, profile.Receive()), KEL_OK);
    KEL_WStringFree(&path);
    ASSERT_EQ(m_repository->Open(profile.Get(), 0, 0), KEL_OK);

    auto categoryInfo = CreateComponent<repos::ICategoryInfo>(repos::kCategoryInfoCid);
    // The password and the hint are read back by the tests: the hint by name, the password through
    // the vtable.
    Text name("Family"), password("s3cret"), hint("first pet");
    categoryInfo->SetName(name.Get());
    categoryInfo->SetAuthorizeMethod(repos::kAuthorizePassword);
    categoryInfo->SetPassword(password.Get());
    categoryInfo->SetPasswordHint(hint.Get());
    // m_category is the repository's own object, not a dispatch wrapper. The tests use it later to
    // check what was stored without going through the wrapper that wrote it.
    ASSERT_EQ(m_repository->CreateCategory(categoryInfo.Get(), nullptr, m_category.Receive()), KEL_OK);
    ASSERT_EQ(m_category->GetId(&m_categoryId), KEL_OK);

    // The pictures differ in width and in height, and neither is square, so swapped dimensions or
    // mixed-up files show in the result.
    EXPECT_TRUE(testsupport::WriteBmp(m_pictures.Path() + L"\\one.bmp", 64, 48, RGB(0x80, 0x80, 0x80)));
    EXPECT_TRUE(testsupport::WriteBmp(m_pictures.Path() + L"\\two.bmp", 30, 40, RGB(0x80, 0x80, 0x80)));
    // 13 is the length of the text without its terminating zero. The file is there to be passed
    // over: the album must still count two pictures.
    WriteFile(m_pictures.Path() + L"\\notes.txt", "not a picture", 13);
    kelcore::InterfacePtr<IPathService> paths;
    kelcore::InterfacePtr<qvIServiceManager> services;
    ASSERT_EQ(KEL_GetServices(services.Receive()), KEL_OK);
    ASSERT_EQ(services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID, paths.ReceiveVoid()),
              KEL_OK);
    // The path service takes a framework string, so the wide folder path goes through Utf8 first.
    Text folder(Utf8(m_pictures.Path()));
    kelcore::InterfacePtr<IPath> location;
    ASSERT_EQ(paths->CreateFromString(folder.Get(), location.Receive()), KEL_OK);
    auto albumInfo = CreateComponent<repos::IAlbumInfo>(repos::kAlbumInfoCid);
    albumInfo->SetLocation(location.Get());
    // The album refers to its category by ID, which is why the category is created and its ID read
    // before this point.
    albumInfo->SetCategoryId(m_categoryId);
    // The picture files are on disk before the album is created. The tests read the picture count
    // at once and do not ask for a scan.
    ASSERT_EQ(m_repository->CreateAlbum(albumInfo.Get(), nullptr, m_album.Receive()), KEL_OK);
    ASSERT_EQ(m_album->GetId(&m_albumId), KEL_OK);

    m_dispatch = NewRepositoryDispatch();
    ASSERT_EQ(m_dispatch->put_Handle(m_repository.Get()), S_OK);
    Advise(m_dispatch.Get(), &m_sink);
    testsupport::PumpFor(50);  // what the set-up committed
    // Starts the count at zero, so a test that expects one call sees just what its own commit
    // caused. The kept delta goes too, or a test could read the set-up's changes as its own.
    m_sink.calls.clear();
    m_sink.lastDelta.Reset();
  }

  // Lets go of the test's references to the delta, the dispatch object, the category and the album
  // first, then closes the repository and drops it last.
  void TearDown() override {
    m_sink.lastDelta.Reset();
    m_dispatch.Reset();
    m_category.Reset();
    m_album.Reset();
    // SetUp may have stopped before the repository existed, and this still runs then.
    if (m_repository) {
      EXPECT_EQ(m_repository->Close(0), KEL_OK);
    }
    m_repository.Reset();
  }

  // Members are destroyed in reverse order, so the two folders, declared first, go after the
  // pointers to objects that work on them.
  TempFolder m_profile;
  TempFolder m_pictures;
  kelcore::InterfacePtr<repos::IRepository> m_repository;
  kelcore::InterfacePtr<repos::ICategory> m_category;
  kelcore::InterfacePtr<repos::IAlbum> m_album;
  int64 m_categoryId = -1;
  int64 m_albumId = -1;
  kelcore::InterfacePtr<IRepositoryDispatch> m_dispatch;
  ChangeSink m_sink;
};

}  // namespace

// Walks from the repository to its categories, an album, the album's category and its pictures,
// each read by name through IDispatch and compared as text.
TEST_F(RealRepositoryTest, APageReadsCategoriesAlbumsAndPicturesByName) {
  IDispatch* repository = m_dispatch.Get();
  EXPECT_EQ(TextByName(repository, L"categoryCount"), L"2");  // the main category and Family
  Variant categories;
  ASSERT_EQ(GetByName(repository, L"categories", categories.Ptr()), S_OK);
  // These are plain pointers into the array that the variant holds, so categories has to stay
  // alive while the list is used.
  std::vector<IDispatch*> list = Elements(categories.Get());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(TextByName(list[0], L"type"), std::to_wstring(_CategoryType_Main));
  EXPECT_EQ(TextByName(list[1], L"name"), L"Family");
  EXPECT_EQ(TextByName(list[1], L"authorizeMethod"), std::to_wstring(_Authorize_Password));
  EXPECT_EQ(TextByName(list[1], L"passwordHint"), L"first pet");
  EXPECT_EQ(TextByName(list[1], L"albumCount"), L"1");

  // IDs are 64-bit, so they are handed over as decimal text, which a script can carry without
  // loss.
  Variant albumId(std::to_wstring(m_albumId).c_str());
  Variant album;
  ASSERT_EQ(GetByName(repository, L"album", album.Ptr(), albumId.Ptr()), S_OK);
  ASSERT_NE(album.Dispatch(), nullptr);
  EXPECT_EQ(TextByName(album.Dispatch(), L"pictureCount"), L"2");  // the text file is no picture
  EXPECT_EQ(TextByName(album.Dispatch(), L"categoryId"), std::to_wstring(m_categoryId));
  // The folder went in as UTF-8 through the path service and has to come back as the same wide
  // text.
  EXPECT_EQ(TextByName(album.Dispatch(), L"location"), m_pictures.Path());
  Variant category;
  ASSERT_EQ(GetByName(album.Dispatch(), L"category", category.Ptr()), S_OK);
  EXPECT_EQ(TextByName(category.Dispatch(), L"name"), L"Family");

  uint32 count = 0;
  repos::IPicture** pictures = nullptr;
  // The caller gets an array with a reference in each element: the loop releases the elements and
  // KEL_Free returns the array itself.
  ASSERT_EQ(m_album->GetPictures(repos::kPicturesAll, &count, &pictures), KEL_OK);
  ASSERT_EQ(count, 2u);
  std::vector<std::wstring> seen;
  for (uint32 i = 0; i < count; ++i) {
    int64 id = -1;
    // The ID is read before the reference is given back; after that the picture is reached again
    // by its ID through the dispatch object.
    pictures[i]->GetId(&id);
    pictures[i]->Release();
    Variant pictureId(std::to_wstring(id).c_str());
    Variant picture;
    ASSERT_EQ(GetByName(repository, L"picture", picture.Ptr(), pictureId.Ptr()), S_OK);
    // Joins the four values into one text, such as "one.bmp 64x48 BMP", so that a single
    // comparison covers a whole picture.
    seen.push_back(TextByName(picture.Dispatch(), L"fileName") + L" " + TextByName(picture.Dispatch(), L"imageWidth") +
                   L"x" + TextByName(picture.Dispatch(), L"imageHeight") + L" " +
                   TextByName(picture.Dispatch(), L"imageFormat"));
    EXPECT_EQ(TextByName(picture.Dispatch(), L"albumId"), std::to_wstring(m_albumId));
  }
  KEL_Free(pictures);
  // The order in which the repository lists the pictures is not part of the test, so the texts are
  // sorted before they are compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"one.bmp 64x48 BMP", L"two.bmp 30x40 BMP"}));
}

// Writes by name, commits, and follows the change to the sink and into the store, first for the
// category and then for the album.
TEST_F(RealRepositoryTest, ACommittedChangeReachesTheSinkOnceWithItsDelta) {
  // The same variant serves twice: to find the category and, further down, to pick its entry from
  // the delta.
  Variant id(std::to_wstring(m_categoryId).c_str());
  Variant category;
  ASSERT_EQ(GetByName(m_dispatch.Get(), L"category", category.Ptr(), id.Ptr()), S_OK);
  Variant name(L"Relatives");
  ASSERT_EQ(PutByName(category.Dispatch(), L"name", name.Ptr()), S_OK);
  Variant result;
  ASSERT_EQ(CallByName(category.Dispatch(), L"commit", result.Ptr()), S_OK);

  // The call arrives while messages are pumped, so waiting without pumping would not see it. The
  // shorter pump afterwards gives a second, unwanted call time to arrive; without it the count of
  // one would prove little.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_sink.calls.empty(); }, 20000));
  testsupport::PumpFor(50);
  ASSERT_EQ(m_sink.calls.size(), 1u);
  // The sink must be called on the thread that advised it, which is the one running this test.
  EXPECT_EQ(m_sink.calls[0].thread, GetCurrentThreadId());
  // The text equals the one ID exactly, so no other category may be listed as changed.
  EXPECT_EQ(m_sink.calls[0].categoryIds, std::to_wstring(m_categoryId));
  Variant delta;
  ASSERT_EQ(GetByName(m_sink.lastDelta.Get(), L"categoryDelta", delta.Ptr(), id.Ptr()), S_OK);
  ASSERT_NE(delta.Dispatch(), nullptr);
  EXPECT_TRUE(BoolByName(delta.Dispatch(), L"nameChanged"));
  // The category has a password, but the commit did not touch it, so a delta that flags everything
  // would fail here.
  EXPECT_FALSE(BoolByName(delta.Dispatch(), L"passwordChanged"));

  // Stored: the repository's own object reads the new name after Update.
  ASSERT_EQ(m_category->Update(), KEL_OK);
  // A second wrapper over the repository's own object reads the name, so the value cannot come
  // from the wrapper that wrote it.
  kelcore::InterfacePtr<ICategoryDispatch> wrapper = NewCategoryDispatch(m_category.Get());
  winkit::Bstr stored;
  EXPECT_EQ(wrapper->get_name(stored.Receive()), S_OK);
  EXPECT_EQ(stored.Text(), L"Relatives");

  // An album's sort order, written by name and committed: the next change.
  Variant albumId(std::to_wstring(m_albumId).c_str());
  Variant album;
  ASSERT_EQ(GetByName(m_dispatch.Get(), L"album", album.Ptr(), albumId.Ptr()), S_OK);
  // The braces matter: with round brackets this line would declare a function taking a LONG
  // parameter named _AlbumSort_BySize.
  Variant method{LONG(_AlbumSort_BySize)};
  ASSERT_EQ(PutByName(album.Dispatch(), L"sortMethod", method.Ptr()), S_OK);
  ASSERT_EQ(CallByName(album.Dispatch(), L"commit", result.Ptr()), S_OK);
  // The category's call is still recorded, so the album's is the second. The delta read next is
  // the last one received.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.calls.size() >= 2; }, 20000));
  Variant albumDelta;
  ASSERT_EQ(GetByName(m_sink.lastDelta.Get(), L"albumDelta", albumDelta.Ptr(), albumId.Ptr()), S_OK);
  ASSERT_NE(albumDelta.Dispatch(), nullptr);
  EXPECT_TRUE(BoolByName(albumDelta.Dispatch(), L"sortMethodChanged"));
  EXPECT_FALSE(BoolByName(albumDelta.Dispatch(), L"nameChanged"));
  ASSERT_EQ(m_album->Update(), KEL_OK);
  int32 sortMethod = -1;
  EXPECT_EQ(m_album->GetSortMethod(&sortMethod), KEL_OK);
  // Written as the type library's value and read back through the native interface as the
  // repository's constant, so the two must agree.
  EXPECT_EQ(sortMethod, repos::kSortBySize);
}

// The same property is asked for on both routes: Invoke must refuse it, while the vtable getter
// delivers the text.
TEST_F(RealRepositoryTest, ThePasswordStaysOutOfScriptsAndInTheProgramsReach) {
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(m_category.Get());
  // A plain property read has no arguments, neither positional nor named.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  Variant result;
  EXPECT_EQ(category->Invoke(IdOf(category.Get(), L"password"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                             &none, result.Ptr(), nullptr, nullptr),
            E_ACCESSDENIED);
  winkit::Bstr password;
  EXPECT_EQ(category->get_password(password.Receive()), S_OK);
  EXPECT_EQ(password.Text(), L"s3cret");

  // A share change of a picture, through the vtable as the program does it.
  uint32 count = 0;
  repos::IPicture** pictures = nullptr;
  ASSERT_EQ(m_album->GetPictures(repos::kPicturesAll, &count, &pictures), KEL_OK);
  ASSERT_GE(count, 1u);
  // The wrapper takes a reference of its own, so the array's references can be released on the
  // next line while the wrapper stays in use.
  kelcore::InterfacePtr<IPictureDispatch> picture = NewPictureDispatch(pictures[0]);
  for (uint32 i = 0; i < count; ++i) pictures[i]->Release();
  KEL_Free(pictures);
  VARIANT_BOOL shared = VARIANT_TRUE;
  ASSERT_EQ(picture->get_share(&shared), S_OK);
  // The picture's first share state is not assumed: writing the opposite makes sure there is a
  // change to commit and report.
  ASSERT_EQ(picture->put_share(shared ? VARIANT_FALSE : VARIANT_TRUE), S_OK);
  ASSERT_EQ(picture->commit(), S_OK);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_sink.calls.empty(); }, 20000));
  winkit::Bstr pictureId;
  // The ID comes back as text and is used as it is for the key into the delta.
  ASSERT_EQ(picture->get_id(pictureId.Receive()), S_OK);
  Variant id(pictureId.Get());
  Variant delta;
  ASSERT_EQ(GetByName(m_sink.lastDelta.Get(), L"pictureDelta", delta.Ptr(), id.Ptr()), S_OK);
  ASSERT_NE(delta.Dispatch(), nullptr);
  EXPECT_TRUE(BoolByName(delta.Dispatch(), L"shareChanged"));
}
