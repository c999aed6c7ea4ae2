// The category, album and picture wrappers through their dual vtables and
// through IDispatch by name, over the tests' own repository objects.
#include <cmath>
#include <ctime>
#include <functional>

#include "dispatch_support.h"

using fake::Make;

namespace {

// Makes a path object from text through the framework's path service. Failures are recorded but do
// not end the test.
kelcore::InterfacePtr<IPath> PathOf(const char* text) {
  kelcore::InterfacePtr<IPathService> service;
  kelcore::InterfacePtr<qvIServiceManager> services;
  EXPECT_EQ(KEL_GetServices(services.Receive()), KEL_OK);
  EXPECT_EQ(services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID,
                                             service.ReceiveVoid()),
            KEL_OK);
  qvStringContainer string;
  KEL_StringAlloc(&string, text, KEL_STRING_MEASURE, 0);
  kelcore::InterfacePtr<IPath> path;
  EXPECT_EQ(service->CreateFromString(&string, path.Receive()), KEL_OK);
  // The path is returned after its source text is freed, so it must not be expected to refer to
  // that text.
  KEL_StringFree(&string);
  return path;
}

// Puts a newly allocated text into the variant without clearing it first, so it is meant for one
// that holds nothing yet. From here on the text belongs to the variant.
void SetText(VARIANT* value, const wchar_t* text) {
  V_VT(value) = VT_BSTR;
  V_BSTR(value) = SysAllocString(text);
}

// The local date of a time, worked out here the long way.
DATE LocalDate(int64 seconds) {
  // Converts by way of the machine's own time zone, so the expected dates hold wherever the tests
  // run.
  __time64_t t = seconds;
  struct tm local;
  _localtime64_s(&local, &t);
  // tm counts years from 1900 and months from 0, SYSTEMTIME years from 0 and months from 1: 110
  // and 0 become 2010 and 1. The zero in third place is the day of the week, which the conversion
  // to DATE ignores.
  SYSTEMTIME time = {WORD(local.tm_year + 1900), WORD(local.tm_mon + 1), 0, WORD(local.tm_mday),
                     WORD(local.tm_hour), WORD(local.tm_min), WORD(local.tm_sec), 0};
  DATE date = 0;
  SystemTimeToVariantTime(&time, &date);
  return date;
}

}  // namespace

// Goes through wrappers without an object behind them: getters answer S_FALSE and replace what the
// caller's variable held, and writes and commit do nothing but answer S_FALSE.
TEST(ResourceWrappers, NothingAttachedAnswersSFalseAndClearedValues) {
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch();
  ASSERT_TRUE(album);
  winkit::Bstr name(L"stale");
  EXPECT_EQ(album->get_name(name.Receive()), S_FALSE);
  EXPECT_EQ(name.Get(), nullptr);
  ULONG count = 7;
  EXPECT_EQ(album->get_pictureCount(&count), S_FALSE);
  EXPECT_EQ(count, 0u);
  void* handle = reinterpret_cast<void*>(1);
  EXPECT_EQ(album->get_Handle(&handle), S_FALSE);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(album->commit(), S_FALSE);
  // A valid ID, so the S_FALSE can come from nothing but the missing album; a malformed one would
  // leave that open.
  Variant anything(L"1");
  EXPECT_EQ(album->put_categoryId(anything.Get()), S_FALSE);

  // duplicate gives another album wrapper, with nothing attached.
  kelcore::InterfacePtr<IDispatch> copy;
  ASSERT_EQ(album->duplicate(copy.Receive()), S_OK);
  // Asking for the album interface shows that the copy is of the same kind, and the comparison
  // below that it is another object.
  kelcore::InterfacePtr<IAlbumDispatch> copied = Query<IAlbumDispatch>(copy.Get(), IID_IAlbumDispatch);
  ASSERT_TRUE(copied);
  EXPECT_NE(static_cast<IUnknown*>(copied.Get()), static_cast<IUnknown*>(album.Get()));
  EXPECT_EQ(copied->get_name(name.Receive()), S_FALSE);

  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch();
  // Starts as a value other than the expected one, so the getter must have written the result.
  CategoryTypeEnum type = _CategoryType_Main;
  EXPECT_EQ(category->get_type(&type), S_FALSE);
  EXPECT_EQ(type, _CategoryType_User);  // preset before the attachment test
  EXPECT_EQ(category->get_typeName(name.Receive()), S_FALSE);
  EXPECT_EQ(name.Get(), nullptr);
  // 4 is refused with E_INVALIDARG once a category is attached. The S_FALSE here shows that the
  // attachment is tested before the value.
  EXPECT_EQ(category->put_authorizeMethod(AuthorizeMethodEnum(4)), S_FALSE);

  // A null out pointer is refused first, attached or not.
  EXPECT_EQ(category->get_name(nullptr), E_POINTER);
  EXPECT_EQ(category->get_type(nullptr), E_POINTER);
  EXPECT_EQ(album->duplicate(nullptr), E_POINTER);
  EXPECT_EQ(album->get_createTime(nullptr), E_POINTER);
}

// Reads and writes through the wrapper and looks at the fake behind it, then follows the reference
// counts while the wrapper is attached elsewhere and detached.
TEST(ResourceWrappers, CategoryReadWrittenAndCommittedThroughTheVtable) {
  auto fakeCategory = Make<fake::Category>();
  // IDs are signed and come out as decimal text, the minus sign included.
  fakeCategory->m_id = -42;
  fakeCategory->m_revision = 9;
  // The bytes C3 AD are the UTF-8 form of U+00ED, which the wide text must contain further down.
  // The escape ends before the l because that is no hexadecimal digit.
  fakeCategory->m_name = "Fam\xC3\xADlia";  // UTF-8 both ways
  fakeCategory->m_brief = "brief";
  fakeCategory->m_shortBrief = "short";
  fakeCategory->m_hint = "the dog";
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  EXPECT_EQ(fakeCategory->Refs(), 2u);  // the wrapper holds one

  winkit::Bstr text;
  EXPECT_EQ(category->get_id(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"-42");
  LONG revision = 0;
  EXPECT_EQ(category->get_revision(&revision), S_OK);
  EXPECT_EQ(revision, 9);
  EXPECT_EQ(category->get_name(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"Fam\u00EDlia");
  EXPECT_EQ(category->get_shortBrief(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"short");
  EXPECT_EQ(category->get_passwordHint(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"the dog");

  // Two characters of three UTF-8 bytes each: U+65C5 becomes E6 97 85 and U+884C becomes E8 A1 8C,
  // the six bytes expected in the fake.
  winkit::Bstr renamed(L"\u65C5\u884C");
  EXPECT_EQ(category->put_name(renamed.Get()), S_OK);
  EXPECT_EQ(fakeCategory->m_name, "\xE6\x97\x85\xE8\xA1\x8C");
  EXPECT_EQ(category->put_brief(nullptr), S_OK);  // a null BSTR is the empty text
  EXPECT_EQ(fakeCategory->m_brief, "");
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(category->get_dirty(&flag), S_OK);
  // VARIANT_TRUE is -1, so a getter that returned a plain 1 would fail this comparison.
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(category->commit(), S_OK);
  // The two writes reach the object as they are made, and one commit covers both and ends the
  // dirty state.
  EXPECT_EQ(fakeCategory->m_commits, 1);
  EXPECT_EQ(category->get_dirty(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(category->exists(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  // Re-attaching releases the old object; detaching leaves nothing.
  auto other = Make<fake::Category>();
  // One reference moves with the attachment: the old category drops to the test's own, and the new
  // one rises to 2.
  EXPECT_EQ(category->put_Handle(other.Get()), S_OK);
  EXPECT_EQ(fakeCategory->Refs(), 1u);
  EXPECT_EQ(other->Refs(), 2u);
  EXPECT_EQ(category->put_Handle(nullptr), S_OK);
  EXPECT_EQ(other->Refs(), 1u);
  EXPECT_EQ(category->get_name(text.Receive()), S_FALSE);
}

TEST(ResourceWrappers, CategoryTypesAndAuthorizeMethods) {
  auto fakeCategory = Make<fake::Category>();
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  struct TypeCase {
    int32 type;
    const wchar_t* name;
  };
  // The first element names its type because the type of the whole list is deduced from it; the
  // others can then stay bare. Types 0 and 1 share one name, and a number outside the known ones
  // is named Unknown without an error.
  for (const TypeCase& c : {TypeCase{0, L"System"}, {1, L"System"}, {2, L"User"}, {3, L"Unknown"}, {-1, L"Unknown"}}) {
    fakeCategory->m_type = c.type;
    winkit::Bstr name;
    EXPECT_EQ(category->get_typeName(name.Receive()), S_OK);
    EXPECT_EQ(name.Text(), c.name) << c.type;
    CategoryTypeEnum type;
    EXPECT_EQ(category->get_type(&type), S_OK);
    // The number is passed through even where the enumeration has no name for it, so a caller may
    // see values such as 3 or -1.
    EXPECT_EQ(int32(type), c.type);  // as delivered
  }

  struct MethodCase {
    uint32 flag;
    AuthorizeMethodEnum method;
  };
  // The repository keeps the method as a bit, the type library as an enumeration of its own. The
  // table pairs them, and the loop checks the translation in both directions.
  const MethodCase methods[] = {{0x1, _Authorize_Public}, {0x2, _Authorize_Password}, {0x4, _Authorize_Request},
                                {0x8000, _Authorize_Private}};
  for (const MethodCase& c : methods) {
    fakeCategory->m_authorize = c.flag;
    AuthorizeMethodEnum method = AuthorizeMethodEnum(9);
    EXPECT_EQ(category->get_authorizeMethod(&method), S_OK);
    EXPECT_EQ(method, c.method);
    // Cleared so that the flag found after the put was written by it and not left over from the
    // read.
    fakeCategory->m_authorize = 0;
    EXPECT_EQ(category->put_authorizeMethod(c.method), S_OK);
    EXPECT_EQ(fakeCategory->m_authorize, c.flag);
  }
  fakeCategory->m_authorize = 0x8;  // no method of the type library
  AuthorizeMethodEnum method = AuthorizeMethodEnum(9);
  EXPECT_EQ(category->get_authorizeMethod(&method), S_FALSE);
  // The value falls back to public, so a caller has to look at the S_FALSE to tell this from a
  // category that really is public.
  EXPECT_EQ(method, _Authorize_Public);

  // The loop above has already written several times, so the count is taken here and compared
  // after the refused values.
  int writes = fakeCategory->m_authorizeWrites;
  EXPECT_EQ(category->put_authorizeMethod(AuthorizeMethodEnum(4)), E_INVALIDARG);
  EXPECT_EQ(category->put_authorizeMethod(AuthorizeMethodEnum(-1)), E_INVALIDARG);
  EXPECT_EQ(fakeCategory->m_authorizeWrites, writes);  // the category was not called
}

TEST(ResourceWrappers, AFailureOfTheOutsideObjectIsReturnedWithTheValueCleared) {
  auto fakeAlbum = Make<fake::Album>();
  // Makes the fake's calls fail with a code that the wrapper has no reason to produce itself, so
  // finding it again shows that it was passed on.
  fakeAlbum->m_failure = KEL_RESULT(0x80590003);
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch(fakeAlbum.Get());
  winkit::Bstr name(L"stale");
  EXPECT_EQ(album->get_name(name.Receive()), HRESULT(0x80590003));
  EXPECT_EQ(name.Get(), nullptr);
  // Set to a date other than 0, so the clearing on failure can be seen.
  DATE date = 5;
  EXPECT_EQ(album->get_createTime(&date), HRESULT(0x80590003));
  EXPECT_EQ(date, 0.0);
  kelcore::InterfacePtr<IDispatch> category;
  EXPECT_EQ(album->get_category(category.Receive()), HRESULT(0x80590003));
  EXPECT_FALSE(category);
  EXPECT_EQ(album->update(), HRESULT(0x80590003));  // the outside result, as it is
  kelcore::InterfacePtr<IDispatch> copy;
  // The copy needs a duplicate of the attached object, so its failure comes through here. With
  // nothing attached, duplicate succeeds with an empty wrapper.
  EXPECT_EQ(album->duplicate(copy.Receive()), HRESULT(0x80590003));
}

TEST(ResourceWrappers, AlbumCategoryIdAndCategoryWrites) {
  auto fakeAlbum = Make<fake::Album>();
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch(fakeAlbum.Get());

  // What scripts pass: integers of any width, whole floating and currency
  // numbers, whole decimal texts, and a reference to any of them.
  Variant eight(L"8"), abc(L"abc");  // what the references point at
  // Each case fills an empty variant through a function, since the types are set through different
  // members. The name goes into the trace, so a failure tells which case it was.
  struct Accepted {
    const wchar_t* what;
    std::function<void(VARIANT*)> fill;
    int64 id;
  };
  // Some cases sit on an edge. The smallest text has a magnitude one above the largest positive
  // number, so negating a parsed positive would overflow. UI4 0xFFFFFFFF must widen to 4294967295
  // and not to -1. Currency counts ten-thousandths, so 30000 is 3. A DECIMAL covers the variant's
  // type field, which is why the type is set after the number.
  const Accepted accepted[] = {
      {L"text", [](VARIANT* v) { SetText(v, L"42"); }, 42},
      {L"negative text", [](VARIANT* v) { SetText(v, L"-7"); }, -7},
      {L"signed text", [](VARIANT* v) { SetText(v, L"+5"); }, 5},
      {L"largest text", [](VARIANT* v) { SetText(v, L"9223372036854775807"); }, INT64_MAX},
      {L"smallest text", [](VARIANT* v) { SetText(v, L"-9223372036854775808"); }, INT64_MIN},
      {L"I4", [](VARIANT* v) { V_VT(v) = VT_I4; V_I4(v) = 42; }, 42},
      {L"I2", [](VARIANT* v) { V_VT(v) = VT_I2; V_I2(v) = -3; }, -3},
      {L"UI4", [](VARIANT* v) { V_VT(v) = VT_UI4; V_UI4(v) = 0xFFFFFFFF; }, 0xFFFFFFFF},
      {L"I8", [](VARIANT* v) { V_VT(v) = VT_I8; V_I8(v) = 1LL << 40; }, 1LL << 40},
      {L"UI8", [](VARIANT* v) { V_VT(v) = VT_UI8; V_UI8(v) = uint64(INT64_MAX); }, INT64_MAX},
      {L"whole R8", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = 12.0; }, 12},
      {L"negative R8", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = -1.0; }, -1},
      {L"whole R4", [](VARIANT* v) { V_VT(v) = VT_R4; V_R4(v) = 3.0f; }, 3},
      {L"whole CY", [](VARIANT* v) { V_VT(v) = VT_CY; V_CY(v).int64 = 30000; }, 3},
      {L"whole DECIMAL", [](VARIANT* v) { VarDecFromI8(-123, &V_DECIMAL(v)); V_VT(v) = VT_DECIMAL; }, -123},
      {L"reference", [&](VARIANT* v) { V_VT(v) = VT_BYREF | VT_VARIANT; V_VARIANTREF(v) = eight.Ptr(); }, 8},
  };
  for (const Accepted& c : accepted) {
    SCOPED_TRACE(c.what);
    Variant value;
    c.fill(value.Ptr());
    // Emptied for each case, so the single write found afterwards belongs to this one.
    fakeAlbum->m_categoryIdWrites.clear();
    EXPECT_EQ(album->put_categoryId(value.Get()), S_OK);
    ASSERT_EQ(fakeAlbum->m_categoryIdWrites.size(), 1u);
    EXPECT_EQ(fakeAlbum->m_categoryIdWrites[0], c.id);
  }

  // Anything that is not a whole number in the 64-bit range is refused
  // before the album is called; none of them may become category 0.
  struct Refused {
    const wchar_t* what;
    std::function<void(VARIANT*)> fill;
  };
  // Several of these would turn into a number under the usual variant conversions: empty into 0,
  // true into -1, a date into its day count. They are refused by type, whatever their value.
  // Others fail by range or fraction: 1e19 lies above the largest 64-bit number of about 9.22e18,
  // INT64_MAX + 1 would turn negative in a signed type, and 15000 as currency is 1.5.
  const Refused refused[] = {
      {L"abc", [](VARIANT* v) { SetText(v, L"abc"); }},
      {L"empty text", [](VARIANT* v) { SetText(v, L""); }},
      {L"null text", [](VARIANT* v) { V_VT(v) = VT_BSTR; V_BSTR(v) = nullptr; }},
      {L"sign only", [](VARIANT* v) { SetText(v, L"-"); }},
      {L"leading space", [](VARIANT* v) { SetText(v, L" 7"); }},
      {L"trailing space", [](VARIANT* v) { SetText(v, L"7 "); }},
      {L"trailing letters", [](VARIANT* v) { SetText(v, L"12x"); }},
      {L"fraction text", [](VARIANT* v) { SetText(v, L"1.5"); }},
      {L"hexadecimal text", [](VARIANT* v) { SetText(v, L"0x10"); }},
      {L"text past the largest", [](VARIANT* v) { SetText(v, L"9223372036854775808"); }},
      {L"text past the smallest", [](VARIANT* v) { SetText(v, L"-9223372036854775809"); }},
      {L"text far past", [](VARIANT* v) { SetText(v, L"99999999999999999999"); }},
      {L"fraction", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = 1.5; }},
      {L"R8 past the range", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = 1e19; }},
      {L"NaN", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = std::nan(""); }},
      {L"UI8 past the range", [](VARIANT* v) { V_VT(v) = VT_UI8; V_UI8(v) = uint64(INT64_MAX) + 1; }},
      {L"CY fraction", [](VARIANT* v) { V_VT(v) = VT_CY; V_CY(v).int64 = 15000; }},
      {L"DECIMAL fraction", [](VARIANT* v) { VarDecFromR8(12.5, &V_DECIMAL(v)); V_VT(v) = VT_DECIMAL; }},
      {L"boolean", [](VARIANT* v) { V_VT(v) = VT_BOOL; V_BOOL(v) = VARIANT_TRUE; }},
      {L"date", [](VARIANT* v) { V_VT(v) = VT_DATE; V_DATE(v) = 2.0; }},
      {L"empty", [](VARIANT* v) { V_VT(v) = VT_EMPTY; }},
      {L"null", [](VARIANT* v) { V_VT(v) = VT_NULL; }},
      {L"no object", [](VARIANT* v) { V_VT(v) = VT_DISPATCH; V_DISPATCH(v) = nullptr; }},
      {L"reference to abc", [&](VARIANT* v) { V_VT(v) = VT_BYREF | VT_VARIANT; V_VARIANTREF(v) = abc.Ptr(); }},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    Variant value;
    c.fill(value.Ptr());
    fakeAlbum->m_categoryIdWrites.clear();
    EXPECT_EQ(album->put_categoryId(value.Get()), E_INVALIDARG);
    // An error code alone would not do: the album must not have received any ID, not even a 0
    // written before the failure.
    EXPECT_TRUE(fakeAlbum->m_categoryIdWrites.empty());
  }

  // category put takes the ID of the category another wrapper holds.
  auto fakeCategory = Make<fake::Category>();
  // An ID that no case above uses, so a write left from them cannot pass for this one.
  fakeCategory->m_id = 77;
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  kelcore::InterfacePtr<ICategoryDispatch> emptyCategory = NewCategoryDispatch();
  kelcore::InterfacePtr<IAlbumDispatch> otherAlbum = NewAlbumDispatch();
  EXPECT_EQ(album->put_category(nullptr), E_INVALIDARG);
  // An album wrapper is a valid dispatch object but does not answer for a category, which gives a
  // different error from a missing object.
  EXPECT_EQ(album->put_category(otherAlbum.Get()), E_NOINTERFACE);
  EXPECT_EQ(album->put_category(emptyCategory.Get()), E_INVALIDARG);  // its Handle answers S_FALSE and null
  // The last round of the loop left the list empty, so this covers the three refusals above.
  EXPECT_TRUE(fakeAlbum->m_categoryIdWrites.empty());
  EXPECT_EQ(album->put_category(category.Get()), S_OK);
  ASSERT_EQ(fakeAlbum->m_categoryIdWrites.size(), 1u);
  EXPECT_EQ(fakeAlbum->m_categoryIdWrites[0], 77);
  EXPECT_EQ(fakeCategory->Refs(), 2u);  // the Handle read was released

  winkit::Bstr id;
  EXPECT_EQ(album->get_categoryId(id.Receive()), S_OK);
  // Reads back the ID taken from the other wrapper, now as text from the album itself.
  EXPECT_EQ(id.Text(), L"77");
}

TEST(ResourceWrappers, AlbumLocationTimesAndCounts) {
  auto fakeAlbum = Make<fake::Album>();
  kelcore::InterfacePtr<IAlbumDispatch> album = NewAlbumDispatch(fakeAlbum.Get());
  winkit::Bstr location(L"stale");
  EXPECT_EQ(album->get_location(location.Receive()), S_FALSE);  // no path object
  EXPECT_EQ(location.Get(), nullptr);
  fakeAlbum->m_location = PathOf("C:/Pictures/Trip 2009");
  EXPECT_EQ(album->get_location(location.Receive()), S_OK);
  // The path went in with forward slashes and comes out in the Windows form.
  EXPECT_EQ(location.Text(), L"C:\\Pictures\\Trip 2009");

  // The outside time counts microseconds from 1970, while the result is a DATE in local time.
  struct TimeCase {
    int64 microseconds;
    DATE expected;
  };
  // Whole seconds come from an integer division. -1000000 gives -1, which _localtime64_s refuses,
  // while -999999 gives 0, a valid time. The LL suffix keeps the product of about 1.26e15 from
  // overflowing 32 bits.
  const TimeCase times[] = {
      {-1000000, 0.0},                                    // before 1970: refused by the local-time conversion
      {-999999, LocalDate(0)},                            // truncated towards zero: 1970 itself
      {1262304000LL * 1000000 + 999999, LocalDate(1262304000)},  // 2010-01-01, the fraction dropped
  };
  for (const TimeCase& c : times) {
    fakeAlbum->m_createTime = c.microseconds;
    // -1 is none of the expected dates, so the 0.0 for the refused time must have been written by
    // the getter, which still answers S_OK.
    DATE date = -1;
    EXPECT_EQ(album->get_createTime(&date), S_OK);
    EXPECT_DOUBLE_EQ(date, c.expected) << c.microseconds;
  }

  // The index is the selection the wrapper asks for: 1 shared, 2 not shared, 3 both. Three
  // different counts show which selection each getter used.
  fakeAlbum->m_pictureCounts[1] = 4;
  fakeAlbum->m_pictureCounts[2] = 6;
  fakeAlbum->m_pictureCounts[3] = 10;
  ULONG count = 0;
  EXPECT_EQ(album->get_sharedPictureCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(album->get_unsharedPictureCount(&count), S_OK);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(album->get_pictureCount(&count), S_OK);
  EXPECT_EQ(count, 10u);

  EXPECT_EQ(album->put_sortMethod(_AlbumSort_ByModificationTime), S_OK);
  EXPECT_EQ(album->put_sortDirection(_AlbumSort_Descending), S_OK);
  // Both settings are written first and then read, so a getter that returned the other one's value
  // would be noticed.
  AlbumSortMethodEnum method;
  EXPECT_EQ(album->get_sortMethod(&method), S_OK);
  EXPECT_EQ(method, _AlbumSort_ByModificationTime);
  AlbumSortDirectionEnum direction;
  EXPECT_EQ(album->get_sortDirection(&direction), S_OK);
  EXPECT_EQ(direction, _AlbumSort_Descending);
}

// Covers the picture's own values, the way to its album, and the three size questions, whose
// arguments the fake records.
TEST(ResourceWrappers, PictureMembersAndSizes) {
  auto fakeAlbum = Make<fake::Album>();
  fakeAlbum->m_id = 5;
  fakeAlbum->m_name = "Holiday";
  auto fakePicture = Make<fake::Picture>();
  fakePicture->m_album = fakeAlbum;
  fakePicture->m_albumId = 5;
  fakePicture->m_fileName = "IMG_0001.JPG";
  // 2^32 + 5 does not fit the 32-bit result; the getter keeps the low half, which is 5.
  fakePicture->m_fileSize = (int64(1) << 32) + 5;
  fakePicture->m_width = 640;
  fakePicture->m_height = 480;
  // One kind is marked as cached, so the two questions below must give different answers.
  fakePicture->m_cachedKind = _PictureImage_Thumbnail;
  kelcore::InterfacePtr<IPictureDispatch> picture = NewPictureDispatch(fakePicture.Get());

  winkit::Bstr text;
  EXPECT_EQ(picture->get_albumId(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"5");
  EXPECT_EQ(picture->get_fileName(text.Receive()), S_OK);
  EXPECT_EQ(text.Text(), L"IMG_0001.JPG");
  ULONG number = 0;
  EXPECT_EQ(picture->get_fileSize(&number), S_OK);
  EXPECT_EQ(number, 5u);  // the low 32 bits
  EXPECT_EQ(picture->put_share(VARIANT_TRUE), S_OK);
  // The object gets a plain 1, not the -1 of VARIANT_TRUE, and the getter turns it back into
  // VARIANT_TRUE.
  EXPECT_EQ(fakePicture->m_share, 1);
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(picture->get_share(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(picture->isImageCached(_PictureImage_Thumbnail, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(picture->isImageCached(_PictureImage_Normal, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);

  kelcore::InterfacePtr<IDispatch> album;
  ASSERT_EQ(picture->get_album(album.Receive()), S_OK);
  EXPECT_EQ(TextByName(album.Get(), L"name"), L"Holiday");

  // Brings three methods with different arguments into one form, so the same checks run on each
  // size object.
  struct SizeCase {
    std::function<HRESULT(IDispatch**)> get;
    ULONG width, height;
  };
  // The custom questions ask for 100 by 50 but expect 99 by 48, so a wrapper that merely returned
  // its arguments would fail.
  const SizeCase sizes[] = {
      {[&](IDispatch** out) { return picture->getImageSize(_PictureImage_SmallNormal, out); }, 320, 240},
      {[&](IDispatch** out) { return picture->getCustomImageSize(100, 50, out); }, 99, 48},
      {[&](IDispatch** out) { return picture->getCustomImageSize2(100, 50, out); }, 99, 48},
  };
  for (const SizeCase& c : sizes) {
    kelcore::InterfacePtr<IDispatch> size;
    ASSERT_EQ(c.get(size.Receive()), S_OK);
    // The size is an object of its own with width and height, read here through its vtable and
    // below by name, as a script would.
    kelcore::InterfacePtr<ISizeDispatch> typed = Query<ISizeDispatch>(size.Get(), IID_ISizeDispatch);
    ASSERT_TRUE(typed);
    ULONG width = 0, height = 0;
    EXPECT_EQ(typed->get_width(&width), S_OK);
    EXPECT_EQ(typed->get_height(&height), S_OK);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(TextByName(size.Get(), L"width"), std::to_wstring(c.width));  // and by name
    EXPECT_EQ(typed->get_width(nullptr), E_POINTER);
  }
  EXPECT_EQ(fakePicture->m_sizeKinds, std::vector<int32>{_PictureImage_SmallNormal});
  // Both custom methods give the same size, so the recorded variants are what tells them apart: 0
  // for the first and 1 for the second, in the order of the table.
  EXPECT_EQ(fakePicture->m_customVariants, (std::vector<int32>{0, 1}));

}

// The format's name comes from the image module's service, when there is one.
TEST(ResourceWrappers, PictureImageFormatThroughTheImageService) {
  // Needs a process in which no earlier test has registered image.dll, because the first check
  // expects the service to be absent.
  auto fakePicture = Make<fake::Picture>();
  fakePicture->m_format = 2;
  kelcore::InterfacePtr<IPictureDispatch> picture = NewPictureDispatch(fakePicture.Get());
  winkit::Bstr name(L"stale");
  EXPECT_EQ(picture->get_imageFormat(name.Receive()), S_FALSE);  // not registered yet in this process
  EXPECT_EQ(name.Get(), nullptr);

  // Not undone at the end of the test. The same wrapper now finds the service, so its absence
  // before was not remembered.
  ASSERT_EQ(RegisterModule("image.dll"), KEL_OK);
  EXPECT_EQ(picture->get_imageFormat(name.Receive()), S_OK);
  EXPECT_EQ(name.Text(), L"PNG");
  // The format is changed under the same wrapper, and the name must follow it rather than repeat
  // PNG.
  fakePicture->m_format = 1;
  EXPECT_EQ(TextByName(picture.Get(), L"imageFormat"), L"JPEG");
  fakePicture->m_format = 77;  // a format the service does not know: its failure
  // An unknown format is an error with the text cleared, unlike the missing service, which answers
  // S_FALSE.
  EXPECT_EQ(picture->get_imageFormat(name.Receive()), E_INVALIDARG);
  EXPECT_EQ(name.Get(), nullptr);
}

// Checks the order and the kind of the wrappers in the array, and who holds references to the
// albums while it lives and after it is cleared.
TEST(ResourceWrappers, CategoryAlbumsAsAnArrayOfAlbumWrappers) {
  auto fakeCategory = Make<fake::Category>();
  for (const char* name : {"one", "two", "three"}) {
    auto fakeAlbum = Make<fake::Album>();
    fakeAlbum->m_name = name;
    // The list keeps a reference and the local pointer goes at the end of the round, so each album
    // stands at a count of 1 before the wrappers are made.
    fakeCategory->m_albums.push_back(fakeAlbum);
  }
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  ULONG count = 0;
  EXPECT_EQ(category->get_albumCount(&count), S_OK);
  EXPECT_EQ(count, 3u);
  Variant albums;
  ASSERT_EQ(category->get_albums(albums.Ptr()), S_OK);
  // Plain pointers into the variant's array; they are not used after it is cleared below.
  std::vector<IDispatch*> elements = Elements(albums.Get());
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(TextByName(elements[0], L"name"), L"one");
  EXPECT_EQ(TextByName(elements[2], L"name"), L"three");
  EXPECT_TRUE(Query<IAlbumDispatch>(elements[1], IID_IAlbumDispatch));
  // The outside array's references were given back; the wrappers hold theirs.
  EXPECT_EQ(fakeCategory->m_albums[1]->Refs(), 2u);
  // Frees the array, which releases the wrappers in it and through them their references to the
  // albums.
  VariantClear(albums.Ptr());
  EXPECT_EQ(fakeCategory->m_albums[1]->Refs(), 1u);  // a wrapper back in its pool holds nothing

  fakeCategory->m_failure = KEL_E_FAIL;  // a failing list is the empty array
  ASSERT_EQ(category->get_albums(albums.Ptr()), S_OK);
  // The type is checked too: a script that loops over the result needs an array, and an empty
  // variant would not do.
  EXPECT_EQ(albums.Type(), VT_ARRAY | VT_VARIANT);
  EXPECT_TRUE(Elements(albums.Get()).empty());
  EXPECT_EQ(category->get_albums(nullptr), E_POINTER);
}

// A wrapper released to its pool must come back for the next duplicate without traces of its
// former use, attached to a new copy of the category.
TEST(ResourceWrappers, PooledWrappersAreReusedAndDuplicateCopiesTheResource) {
  auto fakeCategory = Make<fake::Category>();
  fakeCategory->m_id = 3;
  kelcore::InterfacePtr<ICategoryDispatch> category = NewCategoryDispatch(fakeCategory.Get());
  // Kept for comparing addresses and not called through, since the wrapper is released at the end
  // of the block.
  IDispatch* firstAddress;
  {
    kelcore::InterfacePtr<IDispatch> copy;
    ASSERT_EQ(category->duplicate(copy.Receive()), S_OK);
    EXPECT_EQ(TextByName(copy.Get(), L"id"), L"3");
    // Taken while copy still holds the wrapper; leaving the block then gives it back, so that the
    // next duplicate can pick it up.
    firstAddress = copy.Get();
  }
  kelcore::InterfacePtr<IDispatch> again;
  ASSERT_EQ(category->duplicate(again.Receive()), S_OK);
  EXPECT_EQ(again.Get(), firstAddress);  // the wrapper came back from its pool
  EXPECT_EQ(TextByName(again.Get(), L"id"), L"3");
  // One reference is the test's and one the first wrapper's. If duplicate shared the category
  // instead of copying it, there would be a third.
  EXPECT_EQ(fakeCategory->Refs(), 2u);  // the copy is another outside object
}
