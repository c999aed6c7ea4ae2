// RepositoryDispatch: attaching a repository, its questions by ID, its
// categories with the main one, its version text and its COM identity.
#include "dispatch_support.h"

using fake::Make;

namespace {

// Sets up a fake repository with a main category and two ordinary ones, and a dispatch object with
// nothing attached. Each test calls put_Handle itself, so the state before attaching can be tested
// too.
class RepositoryDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fake = Make<fake::Repository>();
    m_fake->m_main = Make<fake::Category>();
    // The main category has ID 0, the value a careless conversion gives for text that is no
    // number. The test of refused IDs depends on that.
    m_fake->m_main->m_id = 0;
    m_fake->m_main->m_type = repos::kCategoryMain;
    m_fake->m_main->m_name = "Main";
    // The ordinary categories get the IDs 1 and 2 and stand in a list apart from the main one, so
    // a full count is 3.
    for (int i = 1; i <= 2; ++i) {
      auto category = Make<fake::Category>();
      category->m_id = i;
      category->m_name = "Category " + std::to_string(i);
      m_fake->m_categories.push_back(category);
    }
    m_repository = NewRepositoryDispatch();
    ASSERT_TRUE(m_repository);
  }

  // The tests read the fake's counters and lists through this pointer. While nothing else holds
  // the fake, its reference count is 1.
  kelcore::InterfacePtr<fake::Repository> m_fake;
  kelcore::InterfacePtr<IRepositoryDispatch> m_repository;
};

}  // namespace

// Follows the listener through attaching, attaching again, moving to another repository and
// detaching, and checks that no references stay behind.
TEST_F(RepositoryDispatchTest, AttachingRegistersTheListenerOnceAndMovesIt) {
  EXPECT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
  EXPECT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);  // the same one again: nothing
  EXPECT_EQ(m_fake->m_addListenerCalls, 1);
  EXPECT_EQ(m_fake->m_removeListenerCalls, 0);
  ASSERT_EQ(m_fake->m_listeners.size(), 1u);
  // The listener answers its own interface and nothing of the dispatch object.
  repos::IRepositoryListener* listener = m_fake->m_listeners[0];
  // Borrowed from the fake's list without a reference, so listener is not used once the repository
  // is detached.
  void* out = nullptr;
  EXPECT_EQ(listener->QueryInterface(repos::IRepositoryListener::kIID, &out), KEL_OK);
  EXPECT_EQ(out, listener);
  // A successful QueryInterface adds a reference, given back here so that the later counts are not
  // upset.
  static_cast<qvIBase*>(out)->Release();
  // The framework's ID type and COM's are read as the same 16 bytes, which lets a COM interface be
  // asked for through the framework's QueryInterface. out still holds the listener from the call
  // before, so the null below shows that a failure clears it.
  EXPECT_EQ(listener->QueryInterface(*reinterpret_cast<const qvID*>(&IID_IDispatch), &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  kelcore::InterfacePtr<IUnknown> asListener;
  // The question the other way round: the dispatch object must not answer for the listener, which
  // has an identity of its own.
  EXPECT_EQ(m_repository->QueryInterface(*reinterpret_cast<const IID*>(&repos::IRepositoryListener::kIID),
                                         reinterpret_cast<void**>(asListener.Receive())),
            E_NOINTERFACE);

  auto second = Make<fake::Repository>();
  // Attaching another repository must first undo the old link: the listener is removed there and
  // the reference dropped, which leaves the fixture's own, a count of 1.
  EXPECT_EQ(m_repository->put_Handle(second.Get()), S_OK);
  EXPECT_EQ(m_fake->m_removeListenerCalls, 1);
  EXPECT_TRUE(m_fake->m_listeners.empty());
  EXPECT_EQ(second->m_listeners.size(), 1u);
  EXPECT_EQ(m_fake->Refs(), 1u);
  // A null handle detaches. Afterwards second is held by the local pointer alone.
  EXPECT_EQ(m_repository->put_Handle(nullptr), S_OK);
  EXPECT_TRUE(second->m_listeners.empty());
  EXPECT_EQ(second->Refs(), 1u);
}

// If adding the listener fails, the attachment is undone as a whole: the error is returned
// unchanged, the reference is given back, and the object answers as if nothing had been attached.
TEST_F(RepositoryDispatchTest, ARepositoryThatRefusesTheListenerIsNotKept) {
  m_fake->m_addListenerResult = KEL_RESULT(0x80590001);
  EXPECT_EQ(m_repository->put_Handle(m_fake.Get()), HRESULT(0x80590001));
  EXPECT_EQ(m_fake->Refs(), 1u);
  // Starts as a non-null value, so the null afterwards must have been written by the getter.
  void* handle = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_repository->get_Handle(&handle), S_FALSE);
  EXPECT_EQ(handle, nullptr);
  ULONG count = 5;
  EXPECT_EQ(m_repository->get_categoryCount(&count), S_FALSE);
}

// Checks the full list first, then turns on the fake's faults one after another. They are not
// reset, so each later step runs with the earlier ones still in force.
TEST_F(RepositoryDispatchTest, CategoriesCountAndListTheMainCategoryFirst) {
  ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
  ULONG count = 0;
  EXPECT_EQ(m_repository->get_categoryCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  Variant categories;
  ASSERT_EQ(m_repository->get_categories(categories.Ptr()), S_OK);
  std::vector<IDispatch*> elements = Elements(categories.Get());
  // One main category and two from the list make three elements, with the main one in front.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(TextByName(elements[0], L"name"), L"Main");
  EXPECT_EQ(TextByName(elements[0], L"typeName"), L"System");
  EXPECT_EQ(TextByName(elements[1], L"name"), L"Category 1");
  EXPECT_EQ(TextByName(elements[2], L"id"), L"2");
  // Frees the array and with it the wrappers, so the pointers in elements are dead until the
  // vector is filled again.
  VariantClear(categories.Ptr());
  EXPECT_EQ(m_fake->m_categories[0]->Refs(), 1u);  // the outside list and the wrappers let go

  // A count the array cannot hold is an error, not a wrapped 0.
  m_fake->m_categoryCountOverride = 0xFFFFFFFF;
  // 0xFFFFFFFF plus the main category is 0x100000000, which leaves 0 in 32 bits. The failure code
  // is checked as well as the 0, because 0 alone would read as a valid count.
  EXPECT_TRUE(FAILED(m_repository->get_categoryCount(&count)));
  EXPECT_EQ(count, 0u);

  // A count without an array is no list: nothing is read from it.
  m_fake->m_listWithoutArray = true;
  ASSERT_EQ(m_repository->get_categories(categories.Ptr()), S_OK);
  elements = Elements(categories.Get());
  // The main category does not come from the list, so it is still delivered when the list has no
  // array. Albums have no such extra element, and their result below is empty.
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(TextByName(elements[0], L"name"), L"Main");
  ASSERT_EQ(m_repository->get_albums(categories.Ptr()), S_OK);
  EXPECT_TRUE(Elements(categories.Get()).empty());

  // A failing list is the empty array.
  m_fake->m_listFailure = KEL_E_FAIL;
  ASSERT_EQ(m_repository->get_categories(categories.Ptr()), S_OK);
  // Even after a failure a script gets S_OK and a real array that it can loop over. Unlike the
  // case before, the main category is missing here too.
  EXPECT_EQ(categories.Type(), VT_ARRAY | VT_VARIANT);
  EXPECT_TRUE(Elements(categories.Get()).empty());
  ASSERT_EQ(m_repository->get_albums(categories.Ptr()), S_OK);
  EXPECT_TRUE(Elements(categories.Get()).empty());
}

// An ID that the repository does not know is no error: the caller gets a wrapper that answers
// S_FALSE, while a malformed ID is refused outright.
TEST_F(RepositoryDispatchTest, AnUnknownIdGivesAWrapperWithNothingAttached) {
  ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
  Variant known(LONG(2));
  kelcore::InterfacePtr<IDispatch> category;
  ASSERT_EQ(m_repository->get_category(known.Get(), category.Receive()), S_OK);
  EXPECT_EQ(TextByName(category.Get(), L"name"), L"Category 2");

  Variant unknown(L"999");
  // Runs the same checks for a category, an album and a picture; kind picks the getter and names
  // the failing round.
  for (int kind = 0; kind < 3; ++kind) {
    kelcore::InterfacePtr<IDispatch> resource;
    HRESULT hr = kind == 0   ? m_repository->get_category(unknown.Get(), resource.Receive())
                 : kind == 1 ? m_repository->get_album(unknown.Get(), resource.Receive())
                             : m_repository->get_picture(unknown.Get(), resource.Receive());
    ASSERT_EQ(hr, S_OK) << kind;
    ASSERT_TRUE(resource) << kind;
    // The three kinds of wrapper share this interface, so one set of checks serves them all.
    kelcore::InterfacePtr<IResourceDispatch> typed = Query<IResourceDispatch>(resource.Get(), IID_IResourceDispatch);
    ASSERT_TRUE(typed);
    winkit::Bstr name;
    EXPECT_EQ(typed->get_name(name.Receive()), S_FALSE) << kind;
    VARIANT_BOOL exists = VARIANT_TRUE;
    EXPECT_EQ(typed->exists(&exists), S_FALSE) << kind;
  }
  // One entry for the known ID and one from each round: every question reached the repository, and
  // the empty wrappers are its answer.
  EXPECT_EQ(m_fake->m_askedIds, (std::vector<int64>{2, 999, 999, 999}));

  // Late bound, as a page asks: a number or its text.
  Variant result;
  Variant byText(L"1");
  ASSERT_EQ(GetByName(m_repository.Get(), L"category", result.Ptr(), byText.Ptr()), S_OK);
  ASSERT_NE(result.Dispatch(), nullptr);
  EXPECT_EQ(TextByName(result.Dispatch(), L"name"), L"Category 1");
}

TEST_F(RepositoryDispatchTest, AnIdThatIsNoWholeNumberIsRefusedAndNeverReadAsTheMainCategory) {
  ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
  // Letters, nothing, a number with a letter behind it, a leading space, a fraction and a number
  // of 20 digits, where the largest 64-bit value has 19. A lenient conversion would accept some of
  // these and turn others into 0.
  const wchar_t* const texts[] = {L"abc", L"", L"12x", L" 3", L"2.0", L"99999999999999999999"};
  for (const wchar_t* text : texts) {
    Variant value(text);
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(std::wstring(text) + L" " + std::to_wstring(kind));
      kelcore::InterfacePtr<IDispatch> resource;
      HRESULT hr = kind == 0   ? m_repository->get_category(value.Get(), resource.Receive())
                   : kind == 1 ? m_repository->get_album(value.Get(), resource.Receive())
                               : m_repository->get_picture(value.Get(), resource.Receive());
      EXPECT_EQ(hr, E_INVALIDARG);
      // No wrapper is handed out, not even an empty one, so a bad ID can be told from an unknown
      // one.
      EXPECT_FALSE(resource);
    }
  }
  // Late bound, as a page asks: the failure comes as the call's exception.
  Variant result;
  Variant abc(L"abc");
  // The vtable returns E_INVALIDARG itself; through IDispatch the same failure appears as
  // DISP_E_EXCEPTION.
  EXPECT_EQ(GetByName(m_repository.Get(), L"category", result.Ptr(), abc.Ptr()), DISP_E_EXCEPTION);
  EXPECT_EQ(result.Dispatch(), nullptr);
  // After 18 direct calls and the late bound one the repository has not been asked once: the ID is
  // checked before the lookup.
  EXPECT_TRUE(m_fake->m_askedIds.empty());
}

TEST_F(RepositoryDispatchTest, VersionStringThroughTheFrameworksVersionObject) {
  // Holds a text beforehand, so the null pointer below shows that the getter cleared it.
  winkit::Bstr text(L"stale");
  EXPECT_EQ(m_repository->get_versionString(text.Receive()), S_FALSE);  // nothing attached
  EXPECT_EQ(text.Get(), nullptr);
  ASSERT_EQ(m_repository->put_Handle(m_fake.Get()), S_OK);
  EXPECT_EQ(m_repository->get_versionString(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"0.6.5");
  m_fake->m_version = 0x01020304;
  // The number splits into its top byte, the next byte and the low 16 bits: 0x01, 0x02 and 0x0304,
  // which is 3 * 256 + 4 = 772.
  EXPECT_EQ(TextByName(m_repository.Get(), L"versionString"), L"1.2.772");
  // The same version undivided, in decimal: 16777216 + 131072 + 772.
  EXPECT_EQ(TextByName(m_repository.Get(), L"version"), L"16909060");
  EXPECT_EQ(TextByName(m_repository.Get(), L"id"), L"fake-repository");
}

TEST_F(RepositoryDispatchTest, IdentityClassInfoAndTheEventPoint) {
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IRepositoryDispatch, &IID_IBaseDispatch,
                         &IID_ISupportErrorInfo, &IID_IProvideClassInfo2, &IID_IProvideClassInfo,
                         &IID_IConnectionPointContainer}) {
    kelcore::InterfacePtr<IUnknown> part;
    // The pointer received belongs to the interface asked for, not to IUnknown. That is enough
    // here, since it is just released, and Release has the same place in every COM interface.
    EXPECT_EQ(m_repository->QueryInterface(*iid, reinterpret_cast<void**>(part.Receive())), S_OK);
  }
  kelcore::InterfacePtr<ISupportErrorInfo> errors = Query<ISupportErrorInfo>(m_repository.Get(), IID_ISupportErrorInfo);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IRepositoryDispatch), S_OK);
  // Rich error information is promised for the object's own interface; for plain IDispatch the
  // answer is no.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

  kelcore::InterfacePtr<IProvideClassInfo2> info =
      Query<IProvideClassInfo2>(m_repository.Get(), IID_IProvideClassInfo2);
  GUID source = GUID_NULL;
  // A script host asks for this ID to learn which event interface to connect, so it must match the
  // connection point found further down.
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualGUID(source, DIID__IRepositoryDispatchEvents));
  kelcore::InterfacePtr<ITypeInfo> coclass;
  ASSERT_EQ(info->GetClassInfo(coclass.Receive()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_RepositoryDispatch));
  // The attributes belong to the type information and have to be given back through it, after
  // their last use.
  coclass->ReleaseTypeAttr(attr);

  kelcore::InterfacePtr<IConnectionPointContainer> container =
      Query<IConnectionPointContainer>(m_repository.Get(), IID_IConnectionPointContainer);
  kelcore::InterfacePtr<IConnectionPoint> point;
  // The object's own interface is incoming and not a source of events, so there is no connection
  // point for it.
  EXPECT_EQ(container->FindConnectionPoint(IID_IRepositoryDispatch, point.Receive()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID__IRepositoryDispatchEvents, point.Receive()), S_OK);
  DWORD cookie = 1;
  // A sink without the event interface cannot connect.
  kelcore::InterfacePtr<IUnknown> plain = Query<IUnknown>(NewCategoryDispatch().Get(), IID_IUnknown);
  EXPECT_EQ(point->Advise(plain.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
}
