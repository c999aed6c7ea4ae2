// What a page script reaches through IDispatch: members by name, and never
// the raw Handle pointer or a category's password, which the program's own
// vtable calls still reach.
#include "dispatch_support.h"

using fake::Make;

TEST(ScriptAccess, APageReadsWritesAndCommitsByName) {
  // The fakes stand behind the wrapper and record what reaches them, so each step can be checked
  // on both the script side and the object side.
  auto fakeAlbum = Make<fake::Album>();
  fakeAlbum->m_name = "Before";
  fakeAlbum->m_id = 12;
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch(fakeAlbum.Get());
  IDispatch* script = album.Get();

  EXPECT_EQ(TextByName(script, L"name"), L"Before");
  EXPECT_EQ(TextByName(script, L"id"), L"12");
  Variant name(L"After");
  EXPECT_EQ(PutByName(script, L"name", name.Ptr()), S_OK);
  Variant id(LONG(3));
  EXPECT_EQ(PutByName(script, L"categoryId", id.Ptr()), S_OK);  // a number where an ID is asked
  Variant result;
  EXPECT_EQ(CallByName(script, L"commit", result.Ptr()), S_OK);
  // The fake is looked at only after commit, so this does not tell whether the wrapper passes a
  // put on at once or holds it until then.
  EXPECT_EQ(fakeAlbum->m_name, "After");
  // Comparing the whole vector checks the value and also that it was written exactly once.
  EXPECT_EQ(fakeAlbum->m_categoryIdWrites, std::vector<int64>{3});
  EXPECT_EQ(fakeAlbum->m_commits, 1);

  Variant exists;
  EXPECT_EQ(CallByName(script, L"exists", exists.Ptr()), S_OK);
  EXPECT_EQ(exists.Type(), VT_BOOL);
  // VARIANT_TRUE is -1, so a wrapper that stored a plain C++ true, which is 1, would fail here.
  EXPECT_EQ(V_BOOL(exists.Ptr()), VARIANT_TRUE);
  // A get-only member cannot be assigned.
  Variant anything(L"x");
  EXPECT_EQ(PutByName(script, L"id", anything.Ptr()), DISP_E_MEMBERNOTFOUND);
}

TEST(ScriptAccess, HandleIsRefusedThroughInvokeOnEveryWrapperAndWorksThroughTheVtable) {
  auto fakeCategory = Make<fake::Category>();
  auto fakeAlbum = Make<fake::Album>();
  auto fakePicture = Make<fake::Picture>();
  auto fakeRepository = Make<fake::Repository>();
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch(fakeAlbum.Get());
  kelcore::InterfacePtr<IPictureDispatch> picture = NewPictureDispatch(fakePicture.Get());
  kelcore::InterfacePtr<IRepositoryDispatch> repository = NewRepositoryDispatch();
  // The repository wrapper is created without an object, unlike the other three, so one has to be
  // attached before get_Handle can return it below.
  ASSERT_EQ(repository->put_Handle(fakeRepository.Get()), S_OK);

  struct Case {
    IBaseDispatch* object;
    // Kept as void* because get_Handle returns one. Each entry is cast to its interface first,
    // since a base part of an object can have another address than the object itself.
    void* attached;
  };
  const Case cases[] = {{category.Get(), static_cast<repos::ICategory*>(fakeCategory.Get())},
                        {album.Get(), static_cast<repos::IAlbum*>(fakeAlbum.Get())},
                        {picture.Get(), static_cast<repos::IPicture*>(fakePicture.Get())},
                        {repository.Get(), static_cast<repos::IRepository*>(fakeRepository.Get())}};
  for (const Case& c : cases) {
    // Handle has the same ID on all four wrappers, which is why the Invoke calls below can use a
    // literal 1.
    EXPECT_EQ(IdOf(c.object, L"Handle"), 1);  // a script can name it
    // Script engines may combine the get and method flags, because a read and a call without
    // arguments can look the same in script. Each form has to be refused.
    for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYGET | DISPATCH_METHOD),
                       WORD(DISPATCH_METHOD)}) {
      DISPPARAMS none = {nullptr, nullptr, 0, 0};
      Variant result;
      EXPECT_EQ(c.object->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, result.Ptr(), nullptr, nullptr),
                DISP_E_MEMBERNOTFOUND);
      EXPECT_EQ(result.Type(), VT_EMPTY);
    }
    // A planted pointer does not get through either.
    Variant planted;
    V_VT(planted.Ptr()) = VT_I4;
    V_I4(planted.Ptr()) = 0x1234;
    // A property put must name its one value DISPID_PROPERTYPUT. With a well-formed call, the
    // refusal concerns the member and not the shape of the arguments.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {planted.Ptr(), &named, 1, 1};
    EXPECT_EQ(c.object->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                               nullptr),
              DISP_E_MEMBERNOTFOUND);

    void* handle = nullptr;
    EXPECT_EQ(c.object->get_Handle(&handle), S_OK);
    EXPECT_EQ(handle, c.attached);
    // get_Handle hands out a counted reference. Without this Release the counts checked after the
    // loop would be 3.
    static_cast<qvIBase*>(handle)->Release();
  }
  // One reference belongs to the test's own pointer and one to the wrapper.
  EXPECT_EQ(fakeCategory->Refs(), 2u);
  EXPECT_EQ(fakeRepository->Refs(), 2u);
}

TEST(ScriptAccess, APageCannotReadACategoryPasswordButSeesTheHint) {
  auto fakeCategory = Make<fake::Category>();
  fakeCategory->m_password = "s3cret";
  fakeCategory->m_hint = "first pet";
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  IDispatch* script = category.Get();

  DISPID password = IdOf(script, L"password");
  // Pinning the number makes a renumbered member fail here, even if its name still resolves.
  EXPECT_EQ(password, 0x60040004);
  for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYGET | DISPATCH_METHOD)}) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    Variant result;
    EXPECT_EQ(script->Invoke(password, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, result.Ptr(), nullptr, nullptr),
              E_ACCESSDENIED);
    EXPECT_EQ(result.Type(), VT_EMPTY);
  }
  EXPECT_EQ(TextByName(script, L"passwordHint"), L"first pet");

  // The program's own calls go through the vtable.
  winkit::Bstr read;
  EXPECT_EQ(category->get_password(read.Receive()), S_OK);
  EXPECT_EQ(read.Text(), L"s3cret");
  winkit::Bstr changed(L"n3w");
  EXPECT_EQ(category->put_password(changed.Get()), S_OK);
  EXPECT_EQ(fakeCategory->m_password, "n3w");
}
