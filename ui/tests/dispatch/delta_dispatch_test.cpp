// The change as the RepositoryChange event hands it to a page: the deltas
// of categories, albums and pictures, by ID and in their sets, and their
// change flags.
#include <iterator>
#include <memory>
#include <thread>

#include "dispatch_support.h"

using fake::Make;

namespace {

// Builds a fake delta of class F with nothing inside it; the pointer returned holds its one
// reference, which the reference counts checked later rely on.
template <class F>
kelcore::InterfacePtr<F> DeltaOf(int64 id, int32 type, uint32 flags) {
  auto delta = Make<F>();
  delta->m_id = id;
  delta->m_type = type;
  delta->m_flags = flags;
  return delta;
}

// Fires one change through a RepositoryDispatch and keeps the delta wrapper
// the sink was given.
class DeltaDispatchTest : public ::testing::Test {
 protected:
  // The change holds categories 1 (added) and 2 (changed), album 10 (changed) with pictures 100 to
  // 102, and album 11 (removed) with no pictures. The wrapper under test comes out of a real
  // event, not from a direct call.
  void SetUp() override {
    m_change = Make<fake::RepositoryDelta>();
    m_change->m_categories = {DeltaOf<fake::CategoryDelta>(1, repos::kDeltaAdded, 0xFFFFFFFF),
                              DeltaOf<fake::CategoryDelta>(2, repos::kDeltaChanged, 0x40 | 0x100)};
    auto album = DeltaOf<fake::AlbumDelta>(10, repos::kDeltaChanged, 0x10000 | 0x80000);
    album->m_added = {DeltaOf<fake::PictureDelta>(100, repos::kDeltaAdded, 0xFFFFFFFF)};
    album->m_changed = {DeltaOf<fake::PictureDelta>(101, repos::kDeltaChanged, 0x10),
                        DeltaOf<fake::PictureDelta>(102, repos::kDeltaChanged, 0x40000)};
    m_change->m_albums = {album, DeltaOf<fake::AlbumDelta>(11, repos::kDeltaRemoved, 0xFFFFFFFF)};

    m_fake = Make<fake::Repository>();
    m_repository = NewRepositoryDispatch();
    ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
    Advise(m_repository.Get(), &m_sink);
    // Notify runs on another thread and only posts the change. The sink is called on this thread,
    // while PumpUntil handles messages, so joining first cannot block on the sink.
    std::thread notifier([&] { m_fake->Notify(m_change.Get()); });
    notifier.join();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.lastDelta.Get() != nullptr; }));
    m_delta = Query<IRepositoryDeltaDispatch>(m_sink.lastDelta.Get(), IID_IRepositoryDeltaDispatch);
    ASSERT_TRUE(m_delta);
  }
  // Each holder of wrappers has to let go before the count is read: the arrays, the queried
  // interface, the sink's last delta and then the repository object. What remains is the reference
  // of m_change itself.
  void TearDown() override {
    m_arrays.clear();
    m_delta.Reset();
    m_sink.lastDelta.Reset();
    m_repository.Reset();
    EXPECT_EQ(m_change->Refs(), 1u);  // nothing of the change is held any more
  }

  // The wrappers of an array member, by name.
  std::vector<IDispatch*> ArrayOf(IDispatch* object, const wchar_t* member) {
    // The array is kept in m_arrays because the pointers returned are borrowed from it. They stay
    // usable across further ArrayOf calls, which only append, until m_arrays is cleared.
    m_arrays.emplace_back(new Variant());
    EXPECT_EQ(GetByName(object, member, m_arrays.back()->Ptr()), S_OK) << member;
    return Elements(m_arrays.back()->Get());
  }
  // Joins the IDs with commas in array order, so one comparison checks membership, order and count
  // together; an empty array gives an empty string.
  std::wstring IdsOf(IDispatch* object, const wchar_t* member, const wchar_t* idName) {
    std::wstring ids;
    for (IDispatch* delta : ArrayOf(object, member)) {
      if (!ids.empty()) ids += L",";
      ids += TextByName(delta, idName);
    }
    return ids;
  }

  kelcore::InterfacePtr<fake::RepositoryDelta> m_change;
  kelcore::InterfacePtr<fake::Repository> m_fake;
  kelcore::InterfacePtr<IRepositoryDispatch> m_repository;
  ChangeSink m_sink;
  kelcore::InterfacePtr<IRepositoryDeltaDispatch> m_delta;
  // Owns the arrays behind the raw pointers ArrayOf returns. Held by unique_ptr, a Variant keeps
  // its place when the vector grows.
  std::vector<std::unique_ptr<Variant>> m_arrays;
};

}  // namespace

TEST_F(DeltaDispatchTest, TheSetsOfCategoriesAlbumsAndPictures) {
  IDispatch* change = m_delta.Get();
  EXPECT_EQ(IdsOf(change, L"categoryDeltas", L"categoryId"), L"1,2");
  EXPECT_EQ(IdsOf(change, L"addedCategoryDeltas", L"resourceId"), L"1");
  EXPECT_EQ(IdsOf(change, L"removedCategoryDeltas", L"resourceId"), L"");
  EXPECT_EQ(IdsOf(change, L"changedCategoryDeltas", L"resourceId"), L"2");
  EXPECT_EQ(IdsOf(change, L"albumDeltas", L"albumId"), L"10,11");
  EXPECT_EQ(IdsOf(change, L"removedAlbumDeltas", L"albumId"), L"11");
  EXPECT_EQ(IdsOf(change, L"changedAlbumDeltas", L"albumId"), L"10");
  EXPECT_EQ(IdsOf(change, L"addedAlbumDeltas", L"albumId"), L"");

  // Picture sets hang on an album's wrapper, so album 10 is fetched first. The size is asserted
  // because the lines below index element 0.
  std::vector<IDispatch*> albums = ArrayOf(change, L"changedAlbumDeltas");
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(IdsOf(albums[0], L"pictureDeltas", L"pictureId"), L"100,101,102");
  EXPECT_EQ(IdsOf(albums[0], L"addedPictureDeltas", L"pictureId"), L"100");
  EXPECT_EQ(IdsOf(albums[0], L"changedPictureDeltas", L"pictureId"), L"101,102");
  EXPECT_EQ(IdsOf(albums[0], L"removedPictureDeltas", L"pictureId"), L"");
  // The fakes were given repos constants, while the page reads DeltaTypeEnum. The wrapper casts
  // one to the other without a table, so this also checks that the two numberings agree.
  EXPECT_EQ(TextByName(albums[0], L"type"), std::to_wstring(_DeltaType_Changed));
  EXPECT_EQ(TextByName(ArrayOf(change, L"addedCategoryDeltas")[0], L"type"), std::to_wstring(_DeltaType_Added));
}

TEST_F(DeltaDispatchTest, DeltasByIdAndNullForAnIdTheChangeDoesNotHold) {
  struct Case {
    const wchar_t* member;
    LONG id;
    const wchar_t* idName;  // null: no delta for that ID
  };
  // Two of the misses use IDs that exist for another kind: 1 is a category and 10 an album, so a
  // lookup that mixed kinds would find something. Picture 102 sits inside album 10, so finding it
  // from the change means searching the albums.
  const Case cases[] = {{L"categoryDelta", 2, L"categoryId"}, {L"categoryDelta", 3, nullptr},
                        {L"albumDelta", 11, L"albumId"},       {L"albumDelta", 1, nullptr},
                        {L"pictureDelta", 102, L"pictureId"},  {L"pictureDelta", 10, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Variant id(c.id);
    Variant result;
    ASSERT_EQ(GetByName(m_delta.Get(), c.member, result.Ptr(), id.Ptr()), S_OK) << c.id;
    if (!c.idName) {
      EXPECT_EQ(result.Dispatch(), nullptr) << c.id;
      continue;
    }
    ASSERT_NE(result.Dispatch(), nullptr) << c.id;
    EXPECT_EQ(TextByName(result.Dispatch(), c.idName), std::to_wstring(c.id));
  }
  // The same through the vtable: S_OK and null, not S_FALSE.
  Variant unknown(L"12345");
  // The ID is text here, where the cases above pass a LONG.
  kelcore::InterfacePtr<IDispatch> none;
  EXPECT_EQ(m_delta->get_categoryDelta(unknown.Get(), none.Receive()), S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(m_delta->get_categoryDelta(unknown.Get(), nullptr), E_POINTER);
}

TEST_F(DeltaDispatchTest, FlagMembersAreTrueExactlyWhenAllTheirBitsAreSet) {
  auto flagsChange = Make<fake::RepositoryDelta>();
  struct Case {
    uint32 flags;
    const wchar_t* member;
    bool expected;
  };
  // A member's mask must be wholly present. 0xFFFF0000 lacks the low 16 bits of the full mask
  // totalChanged needs, and 0x7F sets every bit below 0x80 but not 0x80 itself, so both give
  // false.
  const Case categoryCases[] = {
      {0xFFFF0000, L"totalChanged", false}, {0xFFFFFFFF, L"totalChanged", true},
      {0x100, L"nameChanged", true},        {0x200, L"briefChanged", true},
      {0x10000, L"albumsChanged", true},    {0x20, L"authorizeMethodChanged", true},
      {0x40, L"passwordChanged", true},     {0x80, L"passwordHintChanged", true},
      {0x7F, L"passwordHintChanged", false}, {0, L"nameChanged", false},
  };
  const Case albumCases[] = {
      {0x10, L"categoryChanged", true},    {0x10000, L"picturesChanged", true}, {0x20, L"sortMethodChanged", true},
      {0x40, L"sortDirectionChanged", true}, {0x20000, L"locationChanged", true}, {0x40000, L"coverChanged", true},
      {0x80000, L"synchronized", true},    {0x7FFFF, L"synchronized", false},
  };
  const Case pictureCases[] = {
      {0x10, L"shareChanged", true}, {0x20000, L"locationChanged", true}, {0x40000, L"imageChanged", true},
      {0x3FFFF, L"imageChanged", false},
  };
  // One counter runs through all three kinds, so no two case deltas share an ID.
  int64 id = 1;
  for (const Case& c : categoryCases) flagsChange->m_categories.push_back(DeltaOf<fake::CategoryDelta>(id++, 2, c.flags));
  // Pictures can only be reached through an album, so this extra one carries them. It is pushed
  // after the album cases, which keeps those at the same index as their table rows.
  auto album = Make<fake::AlbumDelta>();
  for (const Case& c : albumCases) flagsChange->m_albums.push_back(DeltaOf<fake::AlbumDelta>(id++, 2, c.flags));
  for (const Case& c : pictureCases) album->m_changed.push_back(DeltaOf<fake::PictureDelta>(id++, 2, c.flags));
  flagsChange->m_albums.push_back(album);

  std::thread notifier([&] { m_fake->Notify(flagsChange.Get()); });
  notifier.join();
  // SetUp's event is already recorded, so the wait is for one call more than now. Reading the
  // count after the join is still early enough, since the new call arrives only while pumping.
  size_t calls = m_sink.calls.size();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return m_sink.calls.size() > calls; }));
  IDispatch* change = m_sink.lastDelta.Get();

  std::vector<IDispatch*> categories = ArrayOf(change, L"categoryDeltas");
  // Wrapper i is matched to case i by position alone, so the counts must agree before the loop
  // indexes the table.
  ASSERT_EQ(categories.size(), std::size(categoryCases));
  for (size_t i = 0; i < categories.size(); ++i) {
    const Case& c = categoryCases[i];
    Variant value;
    ASSERT_EQ(GetByName(categories[i], c.member, value.Ptr()), S_OK);
    EXPECT_EQ(V_BOOL(value.Ptr()), c.expected ? VARIANT_TRUE : VARIANT_FALSE) << c.member << " " << c.flags;
    // The flags must read back unsigned: 0xFFFFFFFF is expected as 4294967295, not -1.
    EXPECT_EQ(TextByName(categories[i], L"changeFlags"), std::to_wstring(c.flags));
  }
  std::vector<IDispatch*> albums = ArrayOf(change, L"albumDeltas");
  // One more than the cases, for the album that carries the pictures; albums.back() below is that
  // one.
  ASSERT_EQ(albums.size(), std::size(albumCases) + 1);
  for (size_t i = 0; i < std::size(albumCases); ++i) {
    Variant value;
    ASSERT_EQ(GetByName(albums[i], albumCases[i].member, value.Ptr()), S_OK);
    EXPECT_EQ(V_BOOL(value.Ptr()), albumCases[i].expected ? VARIANT_TRUE : VARIANT_FALSE) << albumCases[i].member;
  }
  std::vector<IDispatch*> pictures = ArrayOf(albums.back(), L"changedPictureDeltas");
  ASSERT_EQ(pictures.size(), std::size(pictureCases));
  for (size_t i = 0; i < pictures.size(); ++i) {
    Variant value;
    ASSERT_EQ(GetByName(pictures[i], pictureCases[i].member, value.Ptr()), S_OK);
    EXPECT_EQ(V_BOOL(value.Ptr()), pictureCases[i].expected ? VARIANT_TRUE : VARIANT_FALSE) << pictureCases[i].member;
  }

  // Each delta wrapper answers its own interfaces.
  EXPECT_TRUE(Query<IResourceDeltaDispatch>(categories[0], IID_IResourceDeltaDispatch));
  EXPECT_TRUE(Query<ICategoryDeltaDispatch>(categories[0], IID_ICategoryDeltaDispatch));
  EXPECT_FALSE(Query<IAlbumDeltaDispatch>(categories[0], IID_IAlbumDeltaDispatch));
  EXPECT_FALSE(Query<ISupportErrorInfo>(categories[0], IID_ISupportErrorInfo));
  // From here the raw pointers in categories, albums and pictures must not be used. Both the
  // arrays and the sink's delta have to go before the count can fall back to the test's own
  // reference.
  m_arrays.clear();
  m_sink.lastDelta.Reset();
  EXPECT_EQ(flagsChange->Refs(), 1u);
}
