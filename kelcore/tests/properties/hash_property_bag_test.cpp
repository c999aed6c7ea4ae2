// "@core/hash-property-bag;1": variants by 16-bit name, the typed
// accessors and the snapshot enumerator.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// A 16-bit name that lives as long as the test's scope.
class Name {
 public:
  // KEL_STRING_MEASURE is passed where a length would go, so the text must end in a zero unit. The
  // container is then usable until the destructor frees it.
  explicit Name(const wchar_t* text) { KEL_WStringAlloc(&m_text, text, KEL_STRING_MEASURE, 0); }
  ~Name() { KEL_WStringFree(&m_text); }
  // A member-wise copy would leave two destructors freeing the same container's text.
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  const qvWStringContainer* Get() const { return &m_text; }

 private:
  qvWStringContainer m_text;
};

// Each test gets a fresh bag seen through two interfaces of one object. What goes in through m_bag
// can be read through m_typed and the other way round, so a test may mix the two freely.
class HashPropertyBags : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bag = MakeComponent<qvIWritablePropertyBag>(KEL_HASH_PROPERTY_BAG_CONTRACTID);
    // A fatal failure here ends SetUp before the null pointer is used, and gtest then skips the
    // test body.
    ASSERT_TRUE(m_bag);
    ASSERT_EQ(m_bag->QueryInterface(qvIWritableTypedPropertyBag::kIID, m_typed.ReceiveVoid()), KEL_OK);
  }
  // Every call makes a separate variant. The tests compare pointers and reference counts, so two
  // values must never share one object.
  kelcore::InterfacePtr<qvIWritableVariant> Variant() {
    return MakeComponent<qvIWritableVariant>(KEL_VARIANT_CONTRACTID);
  }

  kelcore::InterfacePtr<qvIWritablePropertyBag> m_bag;
  kelcore::InterfacePtr<qvIWritableTypedPropertyBag> m_typed;
};

// Judges ownership by reference counts. A variant held only by its smart pointer has a count of 1,
// so a probing AddRef returns 2. Had the bag kept its reference after a replace or a delete, the
// probe would return 3.
TEST_F(HashPropertyBags, StoreReplaceAndDeleteVariants) {
  kelcore::InterfacePtr<qvIWritableVariant> first = Variant();
  kelcore::InterfacePtr<qvIWritableVariant> second = Variant();
  first->SetAsInt32(1);
  second->SetAsInt32(2);
  Name key(L"Key");
  Name lower(L"key");
  EXPECT_EQ(m_bag->SetProperty(key.Get(), first.Get()), KEL_OK);
  // A null variant is refused and does not act as a delete: the lookup that follows still finds
  // the first one.
  EXPECT_EQ(m_bag->SetProperty(key.Get(), nullptr), KEL_E_POINTER);
  kelcore::InterfacePtr<qvIVariant> got;
  EXPECT_EQ(m_bag->GetProperty(key.Get(), got.Receive()), KEL_OK);
  EXPECT_EQ(got.Get(), static_cast<qvIVariant*>(first.Get()));
  // The failed lookup must leave the pointer empty although it held the first variant a moment
  // ago. That also matters for the count below, which would be one higher if this pointer still
  // held on.
  EXPECT_EQ(m_bag->GetProperty(lower.Get(), got.Receive()), KEL_E_FAIL);  // names are case-sensitive
  EXPECT_EQ(got.Get(), nullptr);

  EXPECT_EQ(m_bag->SetProperty(key.Get(), second.Get()), KEL_OK);
  EXPECT_EQ(first->AddRef(), 2u);  // the bag let go of the first
  // Undoes the probing AddRef, since otherwise the variant would never reach zero and would leak.
  first->Release();
  EXPECT_EQ(m_bag->DeleteProperty(key.Get()), KEL_OK);
  // Deleting a name that is no longer there is an error, not a silent success.
  EXPECT_EQ(m_bag->DeleteProperty(key.Get()), KEL_E_FAIL);
  EXPECT_EQ(second->AddRef(), 2u);  // only this test and the new count hold it
  second->Release();
}

// The bag keeps the variant as it was given and converts only when a typed getter asks. A double
// of 2.5 can therefore be read as a number or as text, and the stored object stays the same.
TEST_F(HashPropertyBags, TypedGettersConvertThroughTheVariant) {
  kelcore::InterfacePtr<qvIWritableVariant> half = Variant();
  half->SetAsDouble(2.5);
  Name number(L"number");
  Name absent(L"absent");
  ASSERT_EQ(m_bag->SetProperty(number.Get(), half.Get()), KEL_OK);
  int32 value = 0;
  // 2.5 has no exact int32, so the getter still delivers 2 but marks the loss in a success code.
  // KEL_SUCCEEDED alone would not show a caller that the value changed.
  EXPECT_EQ(m_typed->GetPropertyAsInt32(number.Get(), &value), KEL_S_CONVERTED_WITH_LOSS);
  EXPECT_EQ(value, 2);
  // The typed getters report a missing name as KEL_E_NOT_AVAILABLE, while the untyped GetProperty
  // answers KEL_E_FAIL for the same case.
  EXPECT_EQ(m_typed->GetPropertyAsInt32(absent.Get(), &value), KEL_E_NOT_AVAILABLE);
  bool flag = false;
  EXPECT_EQ(m_typed->GetPropertyAsBool(absent.Get(), &flag), KEL_E_NOT_AVAILABLE);
  qvStringContainer text;
  // The container must be initialised before a getter can fill it, even when it starts out empty.
  KEL_StringAlloc(&text, nullptr, 0, 0);
  EXPECT_EQ(m_typed->GetPropertyAsNarrowString(number.Get(), &text), KEL_OK);
  EXPECT_EQ(std::string(text.m_data, text.m_length), "2.5");
  KEL_StringFree(&text);
  // The typed view shares the bag's entries: its own GetProperty slot too.
  kelcore::InterfacePtr<qvIVariant> got;
  EXPECT_EQ(m_typed->GetProperty(number.Get(), got.Receive()), KEL_OK);
  // Pointer equality shows that the conversions above did not replace the stored variant with a
  // converted one.
  EXPECT_EQ(got.Get(), static_cast<qvIVariant*>(half.Get()));
}

// All setters use the same name, so each one also replaces a value of another type. Every getter
// must then follow the type stored last.
TEST_F(HashPropertyBags, TypedSettersRoundTrip) {
  Name name(L"n");
  qvWStringContainer wide;
  // The wide text is the letter w and U+20AC. The narrow container below holds U+20AC alone, as
  // its three UTF-8 bytes E2 82 AC.
  KEL_WStringAlloc(&wide, L"w\x20AC", KEL_STRING_MEASURE, 0);
  qvStringContainer utf8;
  KEL_StringAlloc(&utf8, "\xE2\x82\xAC", KEL_STRING_MEASURE, 0);

  ASSERT_EQ(m_typed->SetPropertyAsInt32(name.Get(), -7), KEL_OK);
  int32 i32 = 0;
  EXPECT_EQ(m_typed->GetPropertyAsInt32(name.Get(), &i32), KEL_OK);
  EXPECT_EQ(i32, -7);
  ASSERT_EQ(m_typed->SetPropertyAsUint32(name.Get(), 4000000000u), KEL_OK);
  uint32 u32 = 0;
  EXPECT_EQ(m_typed->GetPropertyAsUint32(name.Get(), &u32), KEL_OK);
  EXPECT_EQ(u32, 4000000000u);
  // 4000000000 is above the int32 maximum of 2147483647. An out-of-range number is a failure,
  // unlike the lost fraction of 2.5, which still counts as success.
  EXPECT_EQ(m_typed->GetPropertyAsInt32(name.Get(), &i32), KEL_E_OUT_OF_RANGE);
  // Minus 2 to the 50th needs more than 32 bits, so a path that narrowed the value on the way
  // would be noticed.
  ASSERT_EQ(m_typed->SetPropertyAsInt64(name.Get(), -(int64(1) << 50)), KEL_OK);
  int64 i64 = 0;
  EXPECT_EQ(m_typed->GetPropertyAsInt64(name.Get(), &i64), KEL_OK);
  EXPECT_EQ(i64, -(int64(1) << 50));
  // All 64 bits set would read as -1 if treated as signed and would be rounded if passed through a
  // double, so only a true unsigned path returns it intact.
  ASSERT_EQ(m_typed->SetPropertyAsUint64(name.Get(), ~uint64(0)), KEL_OK);
  uint64 u64 = 0;
  EXPECT_EQ(m_typed->GetPropertyAsUint64(name.Get(), &u64), KEL_OK);
  EXPECT_EQ(u64, ~uint64(0));
  // 0.125 is a power of two and exact in binary, which makes the plain equality check valid.
  ASSERT_EQ(m_typed->SetPropertyAsDouble(name.Get(), 0.125), KEL_OK);
  double d = 0;
  EXPECT_EQ(m_typed->GetPropertyAsDouble(name.Get(), &d), KEL_OK);
  EXPECT_EQ(d, 0.125);
  ASSERT_EQ(m_typed->SetPropertyAsBool(name.Get(), true), KEL_OK);
  bool b = false;
  EXPECT_EQ(m_typed->GetPropertyAsBool(name.Get(), &b), KEL_OK);
  EXPECT_TRUE(b);

  ASSERT_EQ(m_typed->SetPropertyAsWideString(name.Get(), &wide), KEL_OK);
  qvStringContainer out;
  KEL_StringAlloc(&out, nullptr, 0, 0);
  EXPECT_EQ(m_typed->GetPropertyAsUTF8String(name.Get(), &out), KEL_OK);
  // Two wide units become four bytes: one for the w and three for U+20AC.
  EXPECT_EQ(std::string(out.m_data, out.m_length), "w\xE2\x82\xAC");
  ASSERT_EQ(m_typed->SetPropertyAsUTF8String(name.Get(), &utf8), KEL_OK);
  qvWStringContainer wideOut;
  KEL_WStringAlloc(&wideOut, nullptr, 0, 0);
  EXPECT_EQ(m_typed->GetPropertyAsWideString(name.Get(), &wideOut), KEL_OK);
  // The opposite direction: three UTF-8 bytes come back as a single wide unit.
  EXPECT_EQ(std::wstring(wideOut.m_data, wideOut.m_length), L"\x20AC");
  ASSERT_EQ(m_typed->SetPropertyAsNarrowString(name.Get(), &utf8), KEL_OK);
  // The container still holds the earlier four-byte text, so the getter has to replace the content
  // and not append to it.
  EXPECT_EQ(m_typed->GetPropertyAsNarrowString(name.Get(), &out), KEL_OK);
  EXPECT_EQ(std::string(out.m_data, out.m_length), "\xE2\x82\xAC");
  KEL_StringFree(&out);
  KEL_WStringFree(&wideOut);
  KEL_StringFree(&utf8);
  KEL_WStringFree(&wide);
}

TEST_F(HashPropertyBags, InterfacesAreStoredAsTheirBase) {
  CountedObject* object = CountedObject::New(0, nullptr, true);
  Name name(L"object");
  ASSERT_EQ(m_typed->SetPropertyAsInterface(name.Get(), object), KEL_OK);
  kelcore::InterfacePtr<qvIWeakRefSource> source;
  // The getter queries the stored object for the requested interface, so the result must equal the
  // object cast to that interface.
  EXPECT_EQ(m_typed->GetPropertyAsInterface(name.Get(), qvIWeakRefSource::kIID, source.ReceiveVoid()), KEL_OK);
  EXPECT_EQ(source.Get(), static_cast<qvIWeakRefSource*>(object));
  // Drops the getter's reference, so that the final count depends only on whether the bag let go.
  source.Reset();
  // A null interface is a valid value here, though SetProperty refuses a null variant. Storing it
  // also replaces the object and releases it.
  ASSERT_EQ(m_typed->SetPropertyAsInterface(name.Get(), nullptr), KEL_OK);
  // Starts as a non-null pointer, so the null seen afterwards must have been written by the
  // getter.
  void* none = &none;
  EXPECT_EQ(m_typed->GetPropertyAsInterface(name.Get(), qvIWeakRefSource::kIID, &none), KEL_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST_F(HashPropertyBags, TheEnumeratorIsASnapshot) {
  Name one(L"one"), two(L"two");
  ASSERT_EQ(m_typed->SetPropertyAsInt32(one.Get(), 1), KEL_OK);
  ASSERT_EQ(m_typed->SetPropertyAsInt32(two.Get(), 2), KEL_OK);
  kelcore::InterfacePtr<qvIEnumerator> enumerator;
  ASSERT_EQ(m_bag->GetEnumerator(enumerator.Receive()), KEL_OK);
  // Both changes come after the enumerator was made. It must still deliver the deleted name, and
  // the old value 1 or 2 under each name, never 22.
  ASSERT_EQ(m_bag->DeleteProperty(one.Get()), KEL_OK);
  ASSERT_EQ(m_typed->SetPropertyAsInt32(two.Get(), 22), KEL_OK);

  std::map<std::wstring, int32> seen;
  bool more = false;
  // The size limit ends the loop if a broken enumerator kept inventing new names.
  while (KEL_SUCCEEDED(enumerator->HasMoreElements(&more)) && more && seen.size() < 10) {
    kelcore::InterfacePtr<qvIBase> element;
    ASSERT_EQ(enumerator->GetNext(element.Receive()), KEL_OK);
    kelcore::InterfacePtr<qvIProperty> property;
    // Elements arrive as the base interface, so each must be queried for the name and value pair.
    ASSERT_EQ(element->QueryInterface(qvIProperty::kIID, property.ReceiveVoid()), KEL_OK);
    qvWStringContainer text;
    KEL_WStringAlloc(&text, nullptr, 0, 0);
    ASSERT_EQ(property->GetName(&text), KEL_OK);
    kelcore::InterfacePtr<qvIVariant> value;
    ASSERT_EQ(property->GetValue(value.Receive()), KEL_OK);
    int32 number = 0;
    value->GetAsInt32(&number);
    seen[std::wstring(text.m_data, text.m_length)] = number;
    KEL_WStringFree(&text);
  }
  // Comparing maps makes the order of enumeration irrelevant.
  EXPECT_EQ(seen, (std::map<std::wstring, int32>{{L"one", 1}, {L"two", 2}}));
}

}  // namespace
