// The seventeen supports primitives: their types, values and texts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// Creates primitives by contract ID and exercises them through their interfaces alone. Make
// records a failure when no object comes back but still returns the pointer, so it does not stop
// the calling test by itself. TextOf turns ToString's buffer into a std::string that the tests can
// compare. The first test walks a table of IDs and type codes; the later ones set values and read
// them back as data and as text. They also check who owns the strings, IDs and interfaces that
// cross the interface.
template <class I>
kelcore::InterfacePtr<I> Make(const char* contractId) {
  kelcore::InterfacePtr<I> primitive = MakeComponent<I>(contractId);
  EXPECT_TRUE(primitive) << contractId;
  return primitive;
}

// ToString hands over a buffer that the caller must free, so the text is copied before KEL_Free. A
// failure becomes "<failed>" and shows up as a mismatch, without touching the null pointer. This
// suits primitives with char text; the wide string primitive returns char16 and is read by hand in
// TextsAreCopied.
template <class I>
std::string TextOf(I* primitive) {
  char* text = nullptr;
  if (KEL_FAILED(primitive->ToString(&text))) return "<failed>";
  std::string result(text);
  KEL_Free(text);
  return result;
}

TEST(SupportsPrimitives, AnswerTheirTypeAndInterface) {
  // The type codes are written as plain numbers, so a change in what GetType reports fails here
  // even if a shared constant changed with it.
  const struct {
    const char* contract;
    qvID cid;
    qvID iid;
    uint16 type;
  } rows[] = {
      {KEL_SUPPORTS_ID_CONTRACTID, KEL_SUPPORTS_ID_CID, qvISupportsID::kIID, 1},
      {KEL_SUPPORTS_CSTRING_CONTRACTID, KEL_SUPPORTS_CSTRING_CID, qvISupportsCString::kIID, 2},
      {KEL_SUPPORTS_STRING_CONTRACTID, KEL_SUPPORTS_STRING_CID, qvISupportsString::kIID, 3},
      {KEL_SUPPORTS_PRBOOL_CONTRACTID, KEL_SUPPORTS_PRBOOL_CID, qvISupportsPRBool::kIID, 4},
      {KEL_SUPPORTS_PRUINT8_CONTRACTID, KEL_SUPPORTS_PRUINT8_CID, qvISupportsPRUint8::kIID, 5},
      {KEL_SUPPORTS_PRUINT16_CONTRACTID, KEL_SUPPORTS_PRUINT16_CID, qvISupportsPRUint16::kIID, 6},
      {KEL_SUPPORTS_PRUINT32_CONTRACTID, KEL_SUPPORTS_PRUINT32_CID, qvISupportsPRUint32::kIID, 7},
      {KEL_SUPPORTS_PRUINT64_CONTRACTID, KEL_SUPPORTS_PRUINT64_CID, qvISupportsPRUint64::kIID, 8},
      {KEL_SUPPORTS_PRTIME_CONTRACTID, KEL_SUPPORTS_PRTIME_CID, qvISupportsPRTime::kIID, 9},
      {KEL_SUPPORTS_CHAR_CONTRACTID, KEL_SUPPORTS_CHAR_CID, qvISupportsChar::kIID, 10},
      {KEL_SUPPORTS_PRINT16_CONTRACTID, KEL_SUPPORTS_PRINT16_CID, qvISupportsPRInt16::kIID, 11},
      {KEL_SUPPORTS_PRINT32_CONTRACTID, KEL_SUPPORTS_PRINT32_CID, qvISupportsPRInt32::kIID, 12},
      {KEL_SUPPORTS_PRINT64_CONTRACTID, KEL_SUPPORTS_PRINT64_CID, qvISupportsPRInt64::kIID, 13},
      {KEL_SUPPORTS_FLOAT_CONTRACTID, KEL_SUPPORTS_FLOAT_CID, qvISupportsFloat::kIID, 14},
      {KEL_SUPPORTS_DOUBLE_CONTRACTID, KEL_SUPPORTS_DOUBLE_CID, qvISupportsDouble::kIID, 15},
      {KEL_SUPPORTS_VOID_CONTRACTID, KEL_SUPPORTS_VOID_CID, qvISupportsVoid::kIID, 16},
      {KEL_SUPPORTS_INTERFACE_POINTER_CONTRACTID, KEL_SUPPORTS_INTERFACE_POINTER_CID,
       qvISupportsInterfacePointer::kIID, 17},
  };
  kelcore::InterfacePtr<qvIComponentManager> manager;
  ASSERT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
  for (const auto& row : rows) {
    // Asking for the common interface lets one loop handle every row, whatever type of value the
    // primitive holds.
    kelcore::InterfacePtr<qvISupportsPrimitive> primitive = Make<qvISupportsPrimitive>(row.contract);
    ASSERT_TRUE(primitive);
    // 0 is not a code in the table, so a GetType that succeeds without writing its result is
    // caught.
    uint16 type = 0;
    EXPECT_EQ(primitive->GetType(&type), KEL_OK);
    EXPECT_EQ(type, row.type) << row.contract;
    EXPECT_EQ(primitive->GetType(nullptr), KEL_E_POINTER);
    kelcore::InterfacePtr<qvIBase> own;
    EXPECT_EQ(primitive->QueryInterface(row.iid, own.ReceiveVoid()), KEL_OK) << row.contract;
    // The class ID must lead to an object with the same interface as the contract ID does.
    kelcore::InterfacePtr<qvIBase> byClass;
    EXPECT_EQ(manager->CreateInstance(row.cid, nullptr, row.iid, byClass.ReceiveVoid()), KEL_OK) << row.contract;
  }
}

TEST(SupportsPrimitives, NumbersAndTheirTexts) {
  kelcore::InterfacePtr<qvISupportsPRBool> flag = Make<qvISupportsPRBool>(KEL_SUPPORTS_PRBOOL_CONTRACTID);
  // Read before any SetData, this fixes the initial value as false.
  EXPECT_EQ(TextOf(flag.Get()), "false");
  flag->SetData(true);
  EXPECT_EQ(TextOf(flag.Get()), "true");

  kelcore::InterfacePtr<qvISupportsPRUint8> u8 = Make<qvISupportsPRUint8>(KEL_SUPPORTS_PRUINT8_CONTRACTID);
  // The integers sit at the limits of their types, so a detour through a narrower type or one of
  // the wrong sign changes the text: 65535 held in a signed 16-bit integer would print as -1.
  u8->SetData(255);
  kelcore::InterfacePtr<qvISupportsPRUint16> u16 = Make<qvISupportsPRUint16>(KEL_SUPPORTS_PRUINT16_CONTRACTID);
  u16->SetData(65535);
  kelcore::InterfacePtr<qvISupportsPRUint32> u32 = Make<qvISupportsPRUint32>(KEL_SUPPORTS_PRUINT32_CONTRACTID);
  u32->SetData(4294967295u);
  kelcore::InterfacePtr<qvISupportsPRUint64> u64 = Make<qvISupportsPRUint64>(KEL_SUPPORTS_PRUINT64_CONTRACTID);
  u64->SetData(~uint64(0));
  kelcore::InterfacePtr<qvISupportsPRTime> time = Make<qvISupportsPRTime>(KEL_SUPPORTS_PRTIME_CONTRACTID);
  time->SetData(1234567890123456LL);
  kelcore::InterfacePtr<qvISupportsChar> letter = Make<qvISupportsChar>(KEL_SUPPORTS_CHAR_CONTRACTID);
  letter->SetData('z');
  kelcore::InterfacePtr<qvISupportsPRInt16> i16 = Make<qvISupportsPRInt16>(KEL_SUPPORTS_PRINT16_CONTRACTID);
  i16->SetData(-32768);
  kelcore::InterfacePtr<qvISupportsPRInt32> i32 = Make<qvISupportsPRInt32>(KEL_SUPPORTS_PRINT32_CONTRACTID);
  // 2147483648 does not fit an int, so the minimum is built from the largest negative literal that
  // does, minus 1.
  i32->SetData(-2147483647 - 1);
  kelcore::InterfacePtr<qvISupportsPRInt64> i64 = Make<qvISupportsPRInt64>(KEL_SUPPORTS_PRINT64_CONTRACTID);
  i64->SetData(-9223372036854775807LL - 1);
  kelcore::InterfacePtr<qvISupportsFloat> f = Make<qvISupportsFloat>(KEL_SUPPORTS_FLOAT_CONTRACTID);
  // 1.5 and -0.25 are exact in binary, so the six decimals expected below involve no rounding.
  f->SetData(1.5f);
  kelcore::InterfacePtr<qvISupportsDouble> d = Make<qvISupportsDouble>(KEL_SUPPORTS_DOUBLE_CONTRACTID);
  d->SetData(-0.25);

  EXPECT_EQ(TextOf(u8.Get()), "255");
  EXPECT_EQ(TextOf(u16.Get()), "65535");
  EXPECT_EQ(TextOf(u32.Get()), "4294967295");
  EXPECT_EQ(TextOf(u64.Get()), "18446744073709551615");
  EXPECT_EQ(TextOf(time.Get()), "1234567890123456");
  EXPECT_EQ(TextOf(letter.Get()), "z");
  EXPECT_EQ(TextOf(i16.Get()), "-32768");
  EXPECT_EQ(TextOf(i32.Get()), "-2147483648");
  EXPECT_EQ(TextOf(i64.Get()), "-9223372036854775808");
  EXPECT_EQ(TextOf(f.Get()), "1.500000");
  EXPECT_EQ(TextOf(d.Get()), "-0.250000");

  uint64 big = 0;
  EXPECT_EQ(u64->GetData(&big), KEL_OK);
  EXPECT_EQ(big, ~uint64(0));
  char c = 0;
  EXPECT_EQ(letter->GetData(&c), KEL_OK);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(d->GetData(nullptr), KEL_E_POINTER);
  EXPECT_EQ(d->ToString(nullptr), KEL_E_POINTER);
}

// Fixed notation grows with the magnitude of the value, so the text buffer has to hold hundreds of
// characters for a double and cannot be sized for ordinary numbers.
TEST(SupportsPrimitives, ALargeDoubleIsWrittenInFull) {
  kelcore::InterfacePtr<qvISupportsDouble> d = Make<qvISupportsDouble>(KEL_SUPPORTS_DOUBLE_CONTRACTID);
  d->SetData(1e300);
  const std::string text = TextOf(d.Get());
  EXPECT_EQ(text.size(), 308u);  // 301 digits, the point and 6 decimals
  // Only the leading digits are compared, because 1e300 has no exact double and the digits further
  // on belong to its nearest neighbour.
  EXPECT_EQ(text.substr(0, 4), "1000");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  kelcore::InterfacePtr<qvISupportsFloat> f = Make<qvISupportsFloat>(KEL_SUPPORTS_FLOAT_CONTRACTID);
  f->SetData(-3e38f);
  EXPECT_EQ(TextOf(f.Get()).size(), 47u);  // "-", 39 digits, the point and 6 decimals
}

TEST(SupportsPrimitives, TextsAreCopied) {
  kelcore::InterfacePtr<qvISupportsString> wide = Make<qvISupportsString>(KEL_SUPPORTS_STRING_CONTRACTID);
  qvWStringContainer value;
  KEL_WStringAlloc(&value, L"wide \x20AC", KEL_STRING_MEASURE, 0);
  EXPECT_EQ(wide->SetData(&value), KEL_OK);
  // The caller's container changes after SetData. A primitive that had kept a reference to it
  // would now answer "other".
  KEL_WStringSetData(&value, L"other", KEL_STRING_MEASURE);
  EXPECT_EQ(wide->GetData(&value), KEL_OK);
  EXPECT_EQ(std::wstring(value.m_data, value.m_length), L"wide \x20AC");
  KEL_WStringFree(&value);
  char16* text = nullptr;
  ASSERT_EQ(wide->ToString(&text), KEL_OK);
  EXPECT_EQ(std::wstring(text), L"wide \x20AC");
  KEL_Free(text);
  EXPECT_EQ(wide->SetData(nullptr), KEL_E_POINTER);
}

TEST(SupportsPrimitives, PointersAndInterfaces) {
  kelcore::InterfacePtr<qvISupportsVoid> raw = Make<qvISupportsVoid>(KEL_SUPPORTS_VOID_CONTRACTID);
  int target = 0;
  // The primitive hands back the same address, while its text is a fixed label that does not show
  // the address.
  EXPECT_EQ(raw->SetData(&target), KEL_OK);
  void* got = nullptr;
  EXPECT_EQ(raw->GetData(&got), KEL_OK);
  EXPECT_EQ(got, &target);
  EXPECT_EQ(TextOf(raw.Get()), "[raw data]");

  std::vector<int> destroyed;
  // The object adds its number, 3, to destroyed when it dies, which lets the test see when the
  // last reference goes.
  CountedObject* object = CountedObject::New(3, &destroyed);
  kelcore::InterfacePtr<qvISupportsInterfacePointer> holder =
      Make<qvISupportsInterfacePointer>(KEL_SUPPORTS_INTERFACE_POINTER_CONTRACTID);
  EXPECT_EQ(holder->SetData(object), KEL_OK);
  object->Release();  // the holder keeps it
  // The holder owns the only reference here. It has to add the new reference before dropping the
  // old one; the other order would take the count to zero and destroy the object during the call.
  EXPECT_EQ(holder->SetData(object), KEL_OK);  // the same object again
  EXPECT_TRUE(destroyed.empty());
  kelcore::InterfacePtr<qvIBase> back;
  EXPECT_EQ(holder->GetData(back.Receive()), KEL_OK);
  EXPECT_EQ(back.Get(), static_cast<qvIBase*>(object));
  // This reference must go, or resetting the holder at the end would not destroy the object.
  back.Reset();
  EXPECT_EQ(TextOf(holder.Get()), "[interface pointer]");

  // iid starts as a non-null address that is never dereferenced, so finding null afterwards proves
  // that GetDataIID wrote it.
  qvID* iid = reinterpret_cast<qvID*>(&iid);
  EXPECT_EQ(holder->GetDataIID(&iid), KEL_OK);
  EXPECT_EQ(iid, nullptr);
  const qvID wanted = qvIWeakRef::kIID;
  EXPECT_EQ(holder->SetDataIID(&wanted), KEL_OK);
  EXPECT_EQ(holder->GetDataIID(&iid), KEL_OK);
  ASSERT_NE(iid, nullptr);
  EXPECT_EQ(*iid, wanted);
  // The ID comes back as an allocation of its own, which the caller frees.
  KEL_Free(iid);
  // Null is valid input here and clears the stored ID, unlike the null string refused above. iid
  // still holds the freed address, so the null read next must have been written by the call.
  EXPECT_EQ(holder->SetDataIID(nullptr), KEL_OK);
  EXPECT_EQ(holder->GetDataIID(&iid), KEL_OK);
  EXPECT_EQ(iid, nullptr);

  // The holder's reference is the last one, so the object dies now and is recorded exactly once.
  holder.Reset();
  EXPECT_EQ(destroyed, (std::vector<int>{3}));
}

}  // namespace
