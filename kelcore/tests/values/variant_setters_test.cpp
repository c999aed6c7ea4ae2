// "@core/variant;1": what each setter stores, read-only variants, copies
// between variants, arrays and interfaces, and setters given bad input or
// the variant's own value.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// Puts variants through their setters and checks the stored type code, the text and the references
// held on objects. AllSetters supplies one table of closures to two tests, the one on stored types
// and the one on locked variants, so a setter added there is covered by both. The remaining tests
// check that refused input leaves the old value, that a variant can be set from itself or from the
// interface it already holds, and that arrays and texts are copied. Tests that store a
// CountedObject end by checking its reference count or its recorded destruction.
const qvID kSomeID = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// Every call gives a separate instance, which starts with the type KEL_DATA_EMPTY.
kelcore::InterfacePtr<qvIWritableVariant> NewVariant() {
  return MakeComponent<qvIWritableVariant>(KEL_VARIANT_CONTRACTID);
}

// type starts at 0xFFFF, which no test expects, so a GetDataType that succeeds without writing
// shows up as a wrong type.
uint16 TypeOf(qvIVariant* variant) {
  uint16 type = 0xFFFF;
  EXPECT_EQ(variant->GetDataType(&type), KEL_OK);
  return type;
}

// Values without a text form, such as interfaces and arrays, give "<failed>". Two variants of that
// kind therefore compare equal, and their content needs a check of its own.
std::string NarrowOf(qvIVariant* variant) {
  qvStringContainer text;
  KEL_StringAlloc(&text, nullptr, 0, 0);
  std::string result = KEL_SUCCEEDED(variant->GetAsNarrowString(&text)) ? std::string(text.m_data, text.m_length) : "<failed>";
  KEL_StringFree(&text);
  return result;
}

// type is the code the variant must report afterwards, which is not always named after the setter:
// SetAsText stores the sized form, for example.
struct Setting {
  const char* name;
  std::function<qvresult(qvIWritableVariant*)> set;
  uint16 type;
};

// Every setter, with the type code it stores.
std::vector<Setting> AllSetters(qvIBase* object) {
  // The closures keep pointers to this data and run after the function has returned, so it must be
  // static; locals would be gone by then. The object is not referenced by the table either, so the
  // caller must hold it for as long as the table is in use.
  static const char16 kWide[] = L"w";
  static const int32 kNumbers[] = {1, 2};
  // Containers that refer to static text need no freeing.
  static qvStringContainer narrowText;
  static qvWStringContainer wideText;
  // Each call sets the containers up again over the same text, so a second call leaves pointers
  // from an earlier table valid.
  KEL_StringAlloc(&narrowText, "n", 1, KEL_STRING_INIT_REFER);
  KEL_WStringAlloc(&wideText, kWide, 1, KEL_STRING_INIT_REFER);
  const qvStringContainer* narrow = &narrowText;
  const qvWStringContainer* wide = &wideText;
  // Some setters share a code. Text with and without a size is stored sized, SetAsWideString2
  // stores what SetAsWideString does, and SetAsBase is stored as an interface with an ID.
  return {
      {"SetAsInt8", [](qvIWritableVariant* v) { return v->SetAsInt8(1); }, KEL_DATA_INT8},
      {"SetAsInt16", [](qvIWritableVariant* v) { return v->SetAsInt16(1); }, KEL_DATA_INT16},
      {"SetAsInt32", [](qvIWritableVariant* v) { return v->SetAsInt32(1); }, KEL_DATA_INT32},
      {"SetAsInt64", [](qvIWritableVariant* v) { return v->SetAsInt64(1); }, KEL_DATA_INT64},
      {"SetAsUint8", [](qvIWritableVariant* v) { return v->SetAsUint8(1); }, KEL_DATA_UINT8},
      {"SetAsUint16", [](qvIWritableVariant* v) { return v->SetAsUint16(1); }, KEL_DATA_UINT16},
      {"SetAsUint32", [](qvIWritableVariant* v) { return v->SetAsUint32(1); }, KEL_DATA_UINT32},
      {"SetAsUint64", [](qvIWritableVariant* v) { return v->SetAsUint64(1); }, KEL_DATA_UINT64},
      {"SetAsFloat", [](qvIWritableVariant* v) { return v->SetAsFloat(1); }, KEL_DATA_FLOAT},
      {"SetAsDouble", [](qvIWritableVariant* v) { return v->SetAsDouble(1); }, KEL_DATA_DOUBLE},
      {"SetAsBool", [](qvIWritableVariant* v) { return v->SetAsBool(true); }, KEL_DATA_BOOL},
      {"SetAsChar", [](qvIWritableVariant* v) { return v->SetAsChar('c'); }, KEL_DATA_CHAR},
      {"SetAsWChar", [](qvIWritableVariant* v) { return v->SetAsWChar(L'c'); }, KEL_DATA_WCHAR},
      {"SetAsID", [](qvIWritableVariant* v) { return v->SetAsID(kSomeID); }, KEL_DATA_ID},
      {"SetAsWideString", [wide](qvIWritableVariant* v) { return v->SetAsWideString(wide); }, KEL_DATA_WSTRING},
      {"SetAsWideString2", [wide](qvIWritableVariant* v) { return v->SetAsWideString2(wide); }, KEL_DATA_WSTRING},
      {"SetAsNarrowString", [narrow](qvIWritableVariant* v) { return v->SetAsNarrowString(narrow); }, KEL_DATA_CSTRING},
      {"SetAsUTF8String", [narrow](qvIWritableVariant* v) { return v->SetAsUTF8String(narrow); }, KEL_DATA_UTF8_STRING},
      {"SetAsText", [](qvIWritableVariant* v) { return v->SetAsText("t"); }, KEL_DATA_CHAR_TEXT_SIZED},
      {"SetAsWideText", [](qvIWritableVariant* v) { return v->SetAsWideText(kWide); }, KEL_DATA_WCHAR_TEXT_SIZED},
      {"SetAsBase", [object](qvIWritableVariant* v) { return v->SetAsBase(object); }, KEL_DATA_INTERFACE_WITH_ID},
      {"SetAsInterface",
       [object](qvIWritableVariant* v) { return v->SetAsInterface(qvIWeakRefSource::kIID, object); },
       KEL_DATA_INTERFACE_WITH_ID},
      {"SetAsArray",
       [](qvIWritableVariant* v) { return v->SetAsArray(KEL_DATA_INT32, nullptr, 2, const_cast<int32*>(kNumbers)); },
       KEL_DATA_ARRAY},
      {"SetAsTextWithSize", [](qvIWritableVariant* v) { return v->SetAsTextWithSize(1, "t"); }, KEL_DATA_CHAR_TEXT_SIZED},
      {"SetAsWideTextWithSize", [](qvIWritableVariant* v) { return v->SetAsWideTextWithSize(1, kWide); },
       KEL_DATA_WCHAR_TEXT_SIZED},
      {"SetAsVoid", [](qvIWritableVariant* v) { return v->SetAsVoid(); }, KEL_DATA_VOID},
      {"SetAsEmpty", [](qvIWritableVariant* v) { return v->SetAsEmpty(); }, KEL_DATA_EMPTY},
      {"SetAsEmptyArray", [](qvIWritableVariant* v) { return v->SetAsEmptyArray(); }, KEL_DATA_EMPTY_ARRAY},
  };
}

TEST(VariantSetters, StoreTheirTypeCodes) {
  CountedObject* object = CountedObject::New(0, nullptr, true);
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
  ASSERT_TRUE(variant);
  EXPECT_EQ(TypeOf(variant.Get()), KEL_DATA_EMPTY);
  // One variant goes through the whole table, so each setter also has to release whatever the one
  // before it stored. The final count shows whether the interface rows did.
  for (const Setting& setting : AllSetters(object)) {
    ASSERT_EQ(setting.set(variant.Get()), KEL_OK) << setting.name;
    EXPECT_EQ(TypeOf(variant.Get()), setting.type) << setting.name;
    // A copy keeps the type, except the forms SetFromVariant folds together.
    kelcore::InterfacePtr<qvIWritableVariant> copy = NewVariant();
    ASSERT_EQ(copy->SetFromVariant(variant.Get()), KEL_OK) << setting.name;
    // Wide text set from a plain pointer turns into a wide string when copied. Its narrow
    // counterpart, KEL_DATA_CHAR_TEXT_SIZED, keeps its type.
    const uint16 expected = setting.type == KEL_DATA_WCHAR_TEXT_SIZED ? KEL_DATA_WSTRING : setting.type;
    EXPECT_EQ(TypeOf(copy.Get()), expected) << setting.name;
    EXPECT_EQ(NarrowOf(copy.Get()), NarrowOf(variant.Get())) << setting.name;
  }
  variant.Reset();
  // The variant and all the copies are gone by now, so a higher count would mean that one of them
  // kept a reference.
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST(VariantSetters, AReadOnlyVariantRefusesEverySetterAndStaysReadOnly) {
  CountedObject* object = CountedObject::New();
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
  // The value has to be stored before locking, since afterwards even SetAsInt32 is refused.
  ASSERT_EQ(variant->SetAsInt32(42), KEL_OK);
  ASSERT_EQ(variant->SetWritable(false), KEL_OK);
  // writable starts as true, so a false result must have been written by the call.
  bool writable = true;
  EXPECT_EQ(variant->GetWritable(&writable), KEL_OK);
  EXPECT_FALSE(writable);
  // The source is a valid variant, so the refusal below comes from the target's lock and not from
  // bad input.
  kelcore::InterfacePtr<qvIWritableVariant> source = NewVariant();
  source->SetAsInt8(1);
  for (const Setting& setting : AllSetters(object)) EXPECT_EQ(setting.set(variant.Get()), KEL_E_READ_ONLY) << setting.name;
  EXPECT_EQ(variant->SetFromVariant(source.Get()), KEL_E_READ_ONLY);
  // Locking works one way: a request to unlock fails, while locking again succeeds and changes
  // nothing.
  EXPECT_EQ(variant->SetWritable(true), KEL_E_FAIL);
  EXPECT_EQ(variant->SetWritable(false), KEL_OK);
  EXPECT_EQ(TypeOf(variant.Get()), KEL_DATA_INT32);
  EXPECT_EQ(NarrowOf(variant.Get()), "42");
  // The refused interface setters must not have kept a reference to the object.
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST(VariantSetters, RefusedInputKeepsTheOldValue) {
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
  // The text is stored once and checked after every refused call, so a setter has to validate its
  // input before it releases the old value.
  ASSERT_EQ(variant->SetAsText("kept"), KEL_OK);
  // Only two elements exist, so the huge counts below must be refused before any element is read.
  // 0x40000000 elements of 4 bytes and 0x20000000 of 8 bytes both come to 2^32, which wraps to 0
  // in 32 bits; an unchecked size would allocate almost nothing for a gigantic copy.
  int32 numbers[2] = {1, 2};
  // An array with a zero count gets the same answer as one with a null pointer, KEL_E_POINTER.
  // Element types that cannot be stored, void and array, give KEL_E_INVALIDARG instead.
  const struct {
    const char* name;
    std::function<qvresult()> set;
    qvresult result;
  } cases[] = {
      {"null text", [&] { return variant->SetAsText(nullptr); }, KEL_E_POINTER},
      {"null wide text", [&] { return variant->SetAsWideText(nullptr); }, KEL_E_POINTER},
      {"null sized text", [&] { return variant->SetAsTextWithSize(3, nullptr); }, KEL_E_POINTER},
      {"null string", [&] { return variant->SetAsNarrowString(nullptr); }, KEL_E_POINTER},
      {"null wide string", [&] { return variant->SetAsWideString(nullptr); }, KEL_E_POINTER},
      {"array without elements", [&] { return variant->SetAsArray(KEL_DATA_INT32, nullptr, 2, nullptr); }, KEL_E_POINTER},
      {"array of none", [&] { return variant->SetAsArray(KEL_DATA_INT32, nullptr, 0, numbers); }, KEL_E_POINTER},
      {"array of voids", [&] { return variant->SetAsArray(KEL_DATA_VOID, nullptr, 2, numbers); }, KEL_E_INVALIDARG},
      {"array of arrays", [&] { return variant->SetAsArray(KEL_DATA_ARRAY, nullptr, 2, numbers); }, KEL_E_INVALIDARG},
      {"array of 2^30 int32 (4 GB)",
       [&] { return variant->SetAsArray(KEL_DATA_INT32, nullptr, 0x40000000u, numbers); }, KEL_E_OUTOFMEMORY},
      {"array of 2^29 doubles (4 GB)",
       [&] { return variant->SetAsArray(KEL_DATA_DOUBLE, nullptr, 0x20000000u, numbers); }, KEL_E_OUTOFMEMORY},
      {"copy of nothing", [&] { return variant->SetFromVariant(nullptr); }, KEL_E_POINTER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.set(), c.result) << c.name;
    EXPECT_EQ(TypeOf(variant.Get()), KEL_DATA_CHAR_TEXT_SIZED) << c.name;
    EXPECT_EQ(NarrowOf(variant.Get()), "kept") << c.name;
  }
}

TEST(VariantSetters, SettingAVariantFromItselfKeepsItsValue) {
  std::vector<int> destroyed;
  CountedObject* object = CountedObject::New(1, &destroyed, true);
  // The null in the middle checks that a missing element is copied as null and does not end the
  // array.
  const char* texts[] = {"one", nullptr, "three"};
  const struct {
    const char* name;
    std::function<qvresult(qvIWritableVariant*)> set;
    const char* text;
  } cases[] = {
      {"text", [](qvIWritableVariant* v) { return v->SetAsText("self"); }, "self"},
      {"wide text", [](qvIWritableVariant* v) { return v->SetAsWideText(L"wide"); }, "wide"},
      {"number", [](qvIWritableVariant* v) { return v->SetAsDouble(0.125); }, "0.125"},
      {"interface",
       [object](qvIWritableVariant* v) { return v->SetAsInterface(qvIWeakRefSource::kIID, object); },
       "<failed>"},
      {"array of texts",
       [&texts](qvIWritableVariant* v) { return v->SetAsArray(KEL_DATA_CHAR_TEXT, nullptr, 3, texts); }, "<failed>"},
  };
  for (const auto& c : cases) {
    kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
    ASSERT_EQ(c.set(variant.Get()), KEL_OK) << c.name;
    const uint16 type = TypeOf(variant.Get());
    // Source and target share the same storage here. If the old value were released before it was
    // read, the copy would come from freed memory, or from an object whose last reference had just
    // gone.
    ASSERT_EQ(variant->SetFromVariant(variant.Get()), KEL_OK) << c.name;
    EXPECT_EQ(NarrowOf(variant.Get()), c.text) << c.name;
    // An array has no text, so "<failed>" above says nothing about its elements; they are fetched
    // and compared here.
    if (type == KEL_DATA_ARRAY) {
      uint16 elementType = 0;
      uint32 count = 0;
      char** elements = nullptr;
      ASSERT_EQ(variant->GetAsArray(&elementType, nullptr, &count, reinterpret_cast<void**>(&elements)), KEL_OK);
      ASSERT_EQ(count, 3u);
      EXPECT_STREQ(elements[0], "one");
      EXPECT_EQ(elements[1], nullptr);
      EXPECT_STREQ(elements[2], "three");
      // Each text is an allocation of its own, as is the array, so the elements are freed first
      // while their pointers can still be read.
      for (uint32 i = 0; i < count; ++i) KEL_Free(elements[i]);
      KEL_Free(elements);
    }
  }
  // The variant was the interface's only holder besides this test's reference.
  EXPECT_TRUE(destroyed.empty());
  // Setting the variant from itself has neither lost nor leaked a reference once the variant is
  // gone.
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST(VariantSetters, SettingTheInterfaceAlreadyHeldKeepsItAlive) {
  std::vector<int> destroyed;
  CountedObject* object = CountedObject::New(7, &destroyed);
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
  ASSERT_EQ(variant->SetAsBase(object), KEL_OK);
  object->Release();  // the variant holds the only reference now
  // Storing the object again must add the new reference before releasing the old one. The other
  // order would drop the count from 1 to 0 and leave the variant with a destroyed object.
  ASSERT_EQ(variant->SetAsBase(object), KEL_OK);
  // The same object under another ID needs the same care, even though the stored ID changes.
  ASSERT_EQ(variant->SetAsInterface(qvIWeakRefSource::kIID, object), KEL_OK);
  EXPECT_TRUE(destroyed.empty());
  kelcore::InterfacePtr<qvIBase> base;
  ASSERT_EQ(variant->GetAsBase(base.Receive()), KEL_OK);
  EXPECT_EQ(base.Get(), static_cast<qvIBase*>(object));
  // With this reference gone, the variant's is the last one, and SetAsEmpty has to destroy the
  // object.
  base.Reset();
  ASSERT_EQ(variant->SetAsEmpty(), KEL_OK);
  // A single 7 means that the object was destroyed once, and only at this point.
  EXPECT_EQ(destroyed, (std::vector<int>{7}));
}

TEST(VariantSetters, GetAsInterfaceQueriesForTheStoredID) {
  CountedObject* object = CountedObject::New(0, nullptr, true);
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();
  // The cast picks the pointer that belongs to the ID. Where a class has several interfaces, their
  // addresses can differ, and the comparison below expects this one.
  ASSERT_EQ(variant->SetAsInterface(qvIWeakRefSource::kIID, static_cast<qvIWeakRefSource*>(object)), KEL_OK);
  qvID* iid = nullptr;
  void* out = nullptr;
  // The caller receives two things to give back: the ID, freed with KEL_Free, and a reference on
  // the interface, dropped with Release.
  ASSERT_EQ(variant->GetAsInterface(&iid, &out), KEL_OK);
  ASSERT_NE(iid, nullptr);
  EXPECT_EQ(*iid, qvIWeakRefSource::kIID);
  EXPECT_EQ(out, static_cast<qvIWeakRefSource*>(object));
  KEL_Free(iid);
  static_cast<qvIBase*>(out)->Release();
  // A null interface is held as such.
  ASSERT_EQ(variant->SetAsBase(nullptr), KEL_OK);
  // base starts out non-null, so the null found afterwards was written by GetAsBase. It borrows
  // the pointer without a reference, so overwriting it loses nothing.
  qvIBase* base = object;
  EXPECT_EQ(variant->GetAsBase(&base), KEL_OK);
  EXPECT_EQ(base, nullptr);
  ASSERT_EQ(variant->SetAsInt32(1), KEL_OK);
  // A number is not converted to an interface, and both getters report this instead of handing out
  // null.
  EXPECT_EQ(variant->GetAsInterface(&iid, &out), KEL_E_CANNOT_CONVERT);
  EXPECT_EQ(variant->GetAsBase(&base), KEL_E_CANNOT_CONVERT);
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

TEST(VariantSetters, ArraysAreCopiedElementByElement) {
  CountedObject* object = CountedObject::New();
  qvID id = kSomeID;
  qvID* ids[2] = {&id, nullptr};
  qvIBase* objects[3] = {object, nullptr, object};
  const double numbers[3] = {0.5, -1, 2e10};
  kelcore::InterfacePtr<qvIWritableVariant> variant = NewVariant();

  ASSERT_EQ(variant->SetAsArray(KEL_DATA_ID, nullptr, 2, ids), KEL_OK);
  uint16 type = 0;
  qvID elementIID = {};
  uint32 count = 0;
  qvID** gotIDs = nullptr;
  ASSERT_EQ(variant->GetAsArray(&type, &elementIID, &count, reinterpret_cast<void**>(&gotIDs)), KEL_OK);
  EXPECT_EQ(type, KEL_DATA_ID);
  ASSERT_EQ(count, 2u);
  // A different address with an equal value shows that the ID itself was copied, not just the
  // pointer to it.
  EXPECT_NE(gotIDs[0], &id);
  EXPECT_EQ(*gotIDs[0], id);
  EXPECT_EQ(gotIDs[1], nullptr);
  // The caller frees each non-null ID and then the array that held their pointers.
  KEL_Free(gotIDs[0]);
  KEL_Free(gotIDs);

  ASSERT_EQ(variant->SetAsArray(KEL_DATA_INTERFACE_WITH_ID, &kSomeID, 3, objects), KEL_OK);
  // The object occurs twice in the array, so the variant adds two references to the test's own: 1
  // + 2 = 3. The null element adds none.
  EXPECT_EQ(object->Count(), 3u);
  qvIBase** gotObjects = nullptr;
  ASSERT_EQ(variant->GetAsArray(&type, &elementIID, &count, reinterpret_cast<void**>(&gotObjects)), KEL_OK);
  EXPECT_EQ(elementIID, kSomeID);
  // The returned array carries references of its own, 3 + 2 = 5, which the loop below gives back.
  EXPECT_EQ(object->Count(), 5u);
  for (uint32 i = 0; i < count; ++i)
    if (gotObjects[i]) gotObjects[i]->Release();
  KEL_Free(gotObjects);

  // SetAsArray takes a pointer to non-const elements, hence the cast on the constant numbers.
  ASSERT_EQ(variant->SetAsArray(KEL_DATA_DOUBLE, nullptr, 3, const_cast<double*>(numbers)), KEL_OK);
  EXPECT_EQ(object->Count(), 1u);  // the interface array was released
  double* gotNumbers = nullptr;
  ASSERT_EQ(variant->GetAsArray(&type, nullptr, &count, reinterpret_cast<void**>(&gotNumbers)), KEL_OK);
  // Comparing bytes shows that the doubles were copied as they are, without any conversion.
  EXPECT_EQ(memcmp(gotNumbers, numbers, sizeof(numbers)), 0);
  KEL_Free(gotNumbers);
  object->Release();
}

TEST(VariantSetters, SetFromVariantCopiesTheSourcesOwnTypes) {
  kelcore::InterfacePtr<qvIWritableVariant> source = NewVariant();
  kelcore::InterfacePtr<qvIWritableVariant> copy = NewVariant();
  // The low 32 bits of -2^40 are all zero, so a copy that went through a 32-bit integer would read
  // 0.
  ASSERT_EQ(source->SetAsInt64(-(int64(1) << 40)), KEL_OK);
  ASSERT_EQ(copy->SetFromVariant(source.Get()), KEL_OK);
  EXPECT_EQ(TypeOf(copy.Get()), KEL_DATA_INT64);
  int64 value = 0;
  EXPECT_EQ(copy->GetAsInt64(&value), KEL_OK);
  EXPECT_EQ(value, -(int64(1) << 40));
  // The copy owns its text: changing the source leaves it.
  ASSERT_EQ(source->SetAsText("first"), KEL_OK);
  // copy held a number until now, so its type has to follow the source again and become text.
  ASSERT_EQ(copy->SetFromVariant(source.Get()), KEL_OK);
  ASSERT_EQ(source->SetAsText("second"), KEL_OK);
  EXPECT_EQ(NarrowOf(copy.Get()), "first");
}

}  // namespace
