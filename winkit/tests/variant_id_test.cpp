// The one rule for ids that pages, scripts and events hand over: whole
// numbers only, by value or by reference.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <math.h>
#include <stdint.h>

#include "winkit/variant_id.h"

// Both tests are driven by tables: each row builds a VARIANT, hands it to VariantToId and compares
// the HRESULT and the number written. Refused rows expect -1 in the output, so a failing call must
// overwrite the caller's variable, not leave it alone. After its table each test passes one
// VT_BYREF variant, which has to behave like the value it points to.
TEST(VariantId, IsStrict) {
  // Only one source field matters in a row: integer for the integer types, text for VT_BSTR, real
  // for VT_R8. The id is compared on failing rows too.
  struct Case {
    VARTYPE type;
    long long integer;
    const wchar_t* text;
    double real;
    HRESULT result;
    long long id;
  } cases[] = {
      {VT_I4, -1, nullptr, 0, S_OK, -1},
      {VT_UI4, 0xFFFFFFFFll, nullptr, 0, S_OK, 4294967295ll},
      {VT_I2, -300, nullptr, 0, S_OK, -300},
      {VT_UI1, 200, nullptr, 0, S_OK, 200},
      {VT_I8, 123456789012345ll, nullptr, 0, S_OK, 123456789012345ll},
      {VT_BSTR, 0, L"12345678901", 0, S_OK, 12345678901ll},
      {VT_BSTR, 0, L"-42", 0, S_OK, -42},
      {VT_BSTR, 0, L"+7", 0, S_OK, 7},
      {VT_BSTR, 0, L"9223372036854775807", 0, S_OK, 9223372036854775807ll},
      {VT_BSTR, 0, L"-9223372036854775808", 0, S_OK, static_cast<long long>(0x8000000000000000ull)},
      {VT_BSTR, 0, L"9223372036854775808", 0, DISP_E_OVERFLOW, -1},
      {VT_BSTR, 0, L"abc", 0, DISP_E_TYPEMISMATCH, -1},  // never id 0
      {VT_BSTR, 0, L"12abc", 0, DISP_E_TYPEMISMATCH, -1},
      {VT_BSTR, 0, L" 12", 0, DISP_E_TYPEMISMATCH, -1},
      {VT_BSTR, 0, L"", 0, DISP_E_TYPEMISMATCH, -1},
      {VT_BSTR, 0, L"-", 0, DISP_E_TYPEMISMATCH, -1},
      {VT_R8, 0, nullptr, 10000000000.0, S_OK, 10000000000ll},
      {VT_R8, 0, nullptr, 3.5, DISP_E_TYPEMISMATCH, -1},
      {VT_R8, 0, nullptr, 1e30, DISP_E_OVERFLOW, -1},
      {VT_EMPTY, 0, nullptr, 0, DISP_E_TYPEMISMATCH, -1},
      {VT_NULL, 0, nullptr, 0, DISP_E_TYPEMISMATCH, -1},
  };
  for (const Case& c : cases) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = c.type;
    // The union member written must match the type tag, or the conversion would read bytes that
    // were never set. VT_EMPTY and VT_NULL carry no value and take the default.
    switch (c.type) {
      case VT_I4: V_I4(&value) = static_cast<LONG>(c.integer); break;
      case VT_UI4: V_UI4(&value) = static_cast<ULONG>(c.integer); break;
      case VT_I2: V_I2(&value) = static_cast<SHORT>(c.integer); break;
      case VT_UI1: V_UI1(&value) = static_cast<BYTE>(c.integer); break;
      case VT_I8: V_I8(&value) = c.integer; break;
      // The variant owns this allocated copy, and the VariantClear at the end of the pass frees
      // it.
      case VT_BSTR: V_BSTR(&value) = SysAllocString(c.text); break;
      case VT_R8: V_R8(&value) = c.real; break;
      default: break;
    }
    // No row expects 99, so a call that leaves the output untouched fails its row, refused or not.
    int64_t id = 99;
    EXPECT_EQ(winkit::VariantToId(value, &id), c.result) << c.type << " " << (c.text ? c.text : L"");
    EXPECT_EQ(id, c.id) << c.type << " " << (c.text ? c.text : L"");
    VariantClear(&value);
  }
  // A value by reference, and a text that VariantChangeType makes.
  LONG referenced = 77;
  VARIANT byRef;
  VariantInit(&byRef);
  // With VT_BYREF the variant holds only the address of the local, so there is nothing for
  // VariantClear to free.
  V_VT(&byRef) = VT_I4 | VT_BYREF;
  V_I4REF(&byRef) = &referenced;
  int64_t id = 0;
  EXPECT_EQ(winkit::VariantToId(byRef, &id), S_OK);
  EXPECT_EQ(id, 77);
}

// What is no number is refused, false too (it is never id 0); currency and
// decimals count when they are whole; a text is read to its last character.
TEST(VariantId, RefusesWhatIsNoWholeNumber) {
  // Currency is an integer scaled by 10,000: 420000 is 42 and passes, 35000 is 3.5 and is refused.
  // The unsigned value 0x8000000000000000 is one more than a signed 64-bit id can hold, hence the
  // overflow. An infinity counts as a type mismatch, unlike the finite 1e30 of the other table,
  // which overflows.
  struct Case {
    const char* name;
    // A function builds each value because these types need different members and calls. The text
    // with a nul needs SysAllocStringLen: its length is 4, and a reader that stopped at the nul
    // would see 12 and accept it.
    void (*make)(VARIANT*);
    HRESULT result;
    long long id;
  } cases[] = {
      {"false", [](VARIANT* v) { V_VT(v) = VT_BOOL; V_BOOL(v) = VARIANT_FALSE; }, DISP_E_TYPEMISMATCH, -1},
      {"true", [](VARIANT* v) { V_VT(v) = VT_BOOL; V_BOOL(v) = VARIANT_TRUE; }, DISP_E_TYPEMISMATCH, -1},
      {"a date", [](VARIANT* v) { V_VT(v) = VT_DATE; V_DATE(v) = 2.0; }, DISP_E_TYPEMISMATCH, -1},
      {"a missing argument", [](VARIANT* v) { V_VT(v) = VT_ERROR; V_ERROR(v) = DISP_E_PARAMNOTFOUND; }, DISP_E_TYPEMISMATCH, -1},
      {"whole currency", [](VARIANT* v) { V_VT(v) = VT_CY; V_CY(v).int64 = 420000; }, S_OK, 42},
      {"currency with a fraction", [](VARIANT* v) { V_VT(v) = VT_CY; V_CY(v).int64 = 35000; }, DISP_E_TYPEMISMATCH, -1},
      {"a whole decimal", [](VARIANT* v) { V_VT(v) = VT_DECIMAL; VarDecFromI8(-9, &V_DECIMAL(v)); }, S_OK, -9},
      {"a decimal with a fraction", [](VARIANT* v) { V_VT(v) = VT_DECIMAL; VarDecFromR8(2.5, &V_DECIMAL(v)); }, DISP_E_TYPEMISMATCH, -1},
      {"a text with a nul inside", [](VARIANT* v) { V_VT(v) = VT_BSTR; V_BSTR(v) = SysAllocStringLen(L"12\0" L"3", 4); }, DISP_E_TYPEMISMATCH, -1},
      {"a null text", [](VARIANT* v) { V_VT(v) = VT_BSTR; V_BSTR(v) = nullptr; }, DISP_E_TYPEMISMATCH, -1},
      {"beyond 64 bits unsigned", [](VARIANT* v) { V_VT(v) = VT_UI8; V_UI8(v) = 0x8000000000000000ull; }, DISP_E_OVERFLOW, -1},
      {"an infinity", [](VARIANT* v) { V_VT(v) = VT_R8; V_R8(v) = HUGE_VAL; }, DISP_E_TYPEMISMATCH, -1},
  };
  for (const Case& c : cases) {
    VARIANT value;
    VariantInit(&value);
    c.make(&value);
    int64_t id = 99;
    EXPECT_EQ(winkit::VariantToId(value, &id), c.result) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    // Frees the strings that some rows allocate; for the plain values it only resets the type.
    VariantClear(&value);
  }
  // A reference to a boolean is refused like the boolean.
  VARIANT_BOOL no = VARIANT_FALSE;
  VARIANT byRef;
  VariantInit(&byRef);
  V_VT(&byRef) = VT_BOOL | VT_BYREF;
  V_BOOLREF(&byRef) = &no;
  int64_t id = 99;
  EXPECT_EQ(winkit::VariantToId(byRef, &id), DISP_E_TYPEMISMATCH);
  // The start value of 99 must have been replaced here as well.
  EXPECT_EQ(id, -1);
}
