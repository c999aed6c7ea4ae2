// "@core/variant;1": numeric and text conversions of each stored type.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "counted_object.h"
#include "make_component.h"

using testsupport::CountedObject;
using testsupport::MakeComponent;

namespace {

// Stores a value in a new variant, reads it back as another type and compares the outcome as a
// single string. A Setter is a closure that stores one value, and a Getter is one that reads the
// variant and formats what came back. Each Case pairs the two with the expected string, and Check
// runs a table of them. Numeric getters show the result code and the value, while text getters
// show the text or, on failure, only the code. The last two tests call the variant directly,
// because they check returned buffers, sizes and IDs.
typedef std::function<qvresult(qvIWritableVariant*)> Setter;
typedef std::function<std::string(qvIVariant*)> Getter;

// The cast to unsigned and the zero fill give eight digits for any code, so success reads
// "00000000" and a failure keeps its leading 8, as in "80460003".
std::string Hex(qvresult rv) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(rv));
  return text;
}

std::string Show(int64 value) { return std::to_string(value); }
std::string Show(uint64 value) { return std::to_string(value); }
// Seventeen significant digits are enough to tell any two doubles apart, while exact values stay
// short: 1.5 prints as "1.5".
std::string Show(double value) {
  char text[40];
  snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

template <class T>
std::string ShowValue(T value) {
  if (std::is_floating_point<T>::value) return Show(double(value));
  if (std::is_signed<T>::value) return Show(int64(value));
  return Show(uint64(value));
}

// "<result> <value>"; an out value left unwritten (at 77) shows as "-".
template <class T, class Method>
Getter As(Method method) {
  // T is spelled out at each use to match the method's out parameter, while Method is deduced. A
  // conversion that really yields 77 would show as "-" too, so no case may expect 77.
  return [method](qvIVariant* variant) {
    const T unwritten = T(77);
    T value = unwritten;
    const qvresult rv = (variant->*method)(&value);
    // The code is shown beside the value because a conversion can succeed with a code other than
    // zero, as "00460001 3" does for 3.7 cut to 3.
    return Hex(rv) + " " + (value == unwritten ? std::string("-") : ShowValue(value));
  };
}

const Getter kInt8 = As<int8>(&qvIVariant::GetAsInt8);
const Getter kInt16 = As<int16>(&qvIVariant::GetAsInt16);
const Getter kInt32 = As<int32>(&qvIVariant::GetAsInt32);
const Getter kInt64 = As<int64>(&qvIVariant::GetAsInt64);
const Getter kUint8 = As<uint8>(&qvIVariant::GetAsUint8);
const Getter kUint16 = As<uint16>(&qvIVariant::GetAsUint16);
const Getter kUint32 = As<uint32>(&qvIVariant::GetAsUint32);
const Getter kUint64 = As<uint64>(&qvIVariant::GetAsUint64);
const Getter kDouble = As<double>(&qvIVariant::GetAsDouble);
const Getter kFloat = As<float>(&qvIVariant::GetAsFloat);
const Getter kChar = As<char>(&qvIVariant::GetAsChar);
const Getter kWChar = As<char16>(&qvIVariant::GetAsWChar);
// A bool has no spare value to mark an unwritten result, so the result code alone decides whether
// "-" is shown.
const Getter kBool = [](qvIVariant* variant) {
  bool value = false;
  const qvresult rv = variant->GetAsBool(&value);
  return Hex(rv) + (KEL_SUCCEEDED(rv) ? (value ? " true" : " false") : " -");
};

Setter Int8(int8 v) { return [v](qvIWritableVariant* w) { return w->SetAsInt8(v); }; }
Setter Int32(int32 v) { return [v](qvIWritableVariant* w) { return w->SetAsInt32(v); }; }
Setter Int64(int64 v) { return [v](qvIWritableVariant* w) { return w->SetAsInt64(v); }; }
Setter Uint16(uint16 v) { return [v](qvIWritableVariant* w) { return w->SetAsUint16(v); }; }
Setter Uint32(uint32 v) { return [v](qvIWritableVariant* w) { return w->SetAsUint32(v); }; }
Setter Uint64(uint64 v) { return [v](qvIWritableVariant* w) { return w->SetAsUint64(v); }; }
Setter Float(float v) { return [v](qvIWritableVariant* w) { return w->SetAsFloat(v); }; }
Setter Double(double v) { return [v](qvIWritableVariant* w) { return w->SetAsDouble(v); }; }
Setter Bool(bool v) { return [v](qvIWritableVariant* w) { return w->SetAsBool(v); }; }
Setter Char(char v) { return [v](qvIWritableVariant* w) { return w->SetAsChar(v); }; }
Setter WChar(char16 v) { return [v](qvIWritableVariant* w) { return w->SetAsWChar(v); }; }
// Only the pointer is captured, so the text must outlive the Setter. The tables pass string
// literals, which do.
Setter Text(const char* v) { return [v](qvIWritableVariant* w) { return w->SetAsText(v); }; }
Setter WideText(const char16* v) { return [v](qvIWritableVariant* w) { return w->SetAsWideText(v); }; }
// The container is built when the Setter runs and freed before it returns, so a Getter that runs
// later can only see the variant's own copy.
Setter Utf8(const char* v) {
  return [v](qvIWritableVariant* w) {
    qvStringContainer text;
    KEL_StringAlloc(&text, v, KEL_STRING_MEASURE, 0);
    qvresult rv = w->SetAsUTF8String(&text);
    KEL_StringFree(&text);
    return rv;
  };
}
// This differs from Utf8 in how the variant reads the bytes: here each byte is one character, so
// 0xFF becomes U+00FF, whereas Utf8 bytes are decoded as sequences.
Setter Narrow(const char* v) {
  return [v](qvIWritableVariant* w) {
    qvStringContainer text;
    KEL_StringAlloc(&text, v, KEL_STRING_MEASURE, 0);
    qvresult rv = w->SetAsNarrowString(&text);
    KEL_StringFree(&text);
    return rv;
  };
}
Setter Wide(const char16* v) {
  return [v](qvIWritableVariant* w) {
    qvWStringContainer text;
    KEL_WStringAlloc(&text, v, KEL_STRING_MEASURE, 0);
    qvresult rv = w->SetAsWideString(&text);
    KEL_WStringFree(&text);
    return rv;
  };
}
// These three states hold no value. All refuse to become numbers, but as 8-bit text the empty
// state gives a void string while the empty array fails.
const Setter kEmpty = [](qvIWritableVariant* w) { return w->SetAsEmpty(); };
const Setter kVoid = [](qvIWritableVariant* w) { return w->SetAsVoid(); };
const Setter kEmptyArray = [](qvIWritableVariant* w) { return w->SetAsEmptyArray(); };

// The form of expected depends on get: code and value for the numeric getters, the bare text or
// bare code for the text getters. name appears only in failure messages.
struct Case {
  const char* name;
  Setter set;
  Getter get;
  const char* expected;
};

class VariantConversions : public ::testing::Test {
 protected:
  // Each case gets its own variant, so no stored value carries over to the next. A failed store
  // ends the table, since reading would then mean nothing, while a wrong result is recorded and
  // the loop goes on.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      kelcore::InterfacePtr<qvIWritableVariant> variant = MakeComponent<qvIWritableVariant>(KEL_VARIANT_CONTRACTID);
      ASSERT_TRUE(variant);
      ASSERT_EQ(c.set(variant.Get()), KEL_OK) << c.name;
      EXPECT_EQ(c.get(variant.Get()), c.expected) << c.name;
    }
  }
};

// A fraction lost on the way to a small integer type is reported as 00460001 with the value still
// written, but 64-bit targets report plain success: 2.5 as uint64 gives 2. The range is judged
// after truncation, so -0.5 fits a uint8 as 0. 2^53+1 has no exact double, so that row shows that
// 64-bit integers do not pass through one.
TEST_F(VariantConversions, NumbersThroughTheIntermediate) {
  // Character targets keep the low bits and report no range error: 0x141 is 321, less 256 leaves
  // 65, and 0x10041 keeps 0x41 in 16 bits. In the other direction a char is signed, so 0xE9 reads
  // as 233 - 256 = -23, while a wchar gives 233.
  Check({
      {"double 3.7 as int32", Double(3.7), kInt32, "00460001 3"},
      {"double -3.7 as int8", Double(-3.7), kInt8, "00460001 -3"},
      {"double 300 as uint8", Double(300), kUint8, "80460003 -"},
      {"int32 300 as uint8", Int32(300), kUint8, "80460003 -"},
      {"int32 -1 as uint32", Int32(-1), kUint32, "80460003 -"},
      {"uint16 65535 as int16", Uint16(65535), kInt16, "80460003 -"},
      {"double -0.5 as uint8", Double(-0.5), kUint8, "00460001 0"},
      {"double 2.5 as uint64", Double(2.5), kUint64, "00000000 2"},
      {"double -1.5 as int64", Double(-1.5), kInt64, "00000000 -1"},
      {"float 1.5 as double", Float(1.5f), kDouble, "00000000 1.5"},
      {"int32 7 as float", Int32(7), kFloat, "00000000 7"},
      {"int64 2^53+1 as uint64", Int64((int64(1) << 53) + 1), kUint64, "00000000 9007199254740993"},
      {"int8 -1 as char", Int8(-1), kChar, "00000000 -1"},
      {"int32 0x141 as char", Int32(0x141), kChar, "00000000 65"},
      {"int32 0x10041 as wchar", Int32(0x10041), kWChar, "00000000 65"},
      {"double 65.9 as char", Double(65.9), kChar, "00000000 65"},
      {"char 0xE9 as int32", Char('\xE9'), kInt32, "00000000 -23"},
      {"wchar 0xE9 as int32", WChar(0xE9), kInt32, "00000000 233"},
      {"bool true as int32", Bool(true), kInt32, "00000000 1"},
      {"int32 5 as bool", Int32(5), kBool, "00000000 true"},
      {"double 0 as bool", Double(0), kBool, "00000000 false"},
  });
}

// Values a signed intermediate of their width cannot carry: unsigned
// 32-bit values of 2^31 and more, unsigned 64-bit values of 2^63 and more,
// and doubles that no 64-bit integer can hold.
TEST_F(VariantConversions, ValuesThatDoNotFitAreOutOfRange) {
  // Read as a signed 32-bit number, 4000000000 would be -294967296, so it must be carried in
  // something wider. 2^63 and 2^64 are exact doubles and the first values beyond int64 and uint64,
  // which tests the limit itself. NaN fails every ordered comparison, so a check that only looks
  // for too low or too high would let it through. Even a char target refuses 1e30, although it
  // cuts smaller numbers to their low bits.
  Check({
      {"uint32 4000000000 as int32", Uint32(4000000000u), kInt32, "80460003 -"},
      {"uint32 4000000000 as int64", Uint32(4000000000u), kInt64, "00000000 4000000000"},
      {"uint32 4000000000 as uint64", Uint32(4000000000u), kUint64, "00000000 4000000000"},
      {"uint32 4000000000 as double", Uint32(4000000000u), kDouble, "00000000 4000000000"},
      {"uint64 max as double", Uint64(~uint64(0)), kDouble, "00000000 1.8446744073709552e+19"},
      {"uint64 max as int64", Uint64(~uint64(0)), kInt64, "80460003 -"},
      {"int64 -5 as uint64", Int64(-5), kUint64, "80460003 -"},
      {"double NaN as int64", Double(NAN), kInt64, "80460003 -"},
      {"double NaN as uint64", Double(NAN), kUint64, "80460003 -"},
      {"double 1e30 as uint64", Double(1e30), kUint64, "80460003 -"},
      {"double -1e19 as int64", Double(-1e19), kInt64, "80460003 -"},
      {"double 2^63 as int64", Double(9223372036854775808.0), kInt64, "80460003 -"},
      {"double 2^64 as uint64", Double(18446744073709551616.0), kUint64, "80460003 -"},
      {"double 1e30 as char", Double(1e30), kChar, "80460003 -"},
      {"double NaN as int32", Double(NAN), kInt32, "80460003 -"},
  });
}

// Parsing stops at the first character that cannot continue a number, so "12abc" gives 12 with
// plain success, while "abc" has no number and fails. Exponents count, making "1e3" 1000, and a
// fraction is cut with the same loss code as for a stored double. The bool row goes through the
// number too: "0.0" is false although the text is not empty.
TEST_F(VariantConversions, TextsAreParsedAsNumbers) {
  Check({
      {"12abc as int32", Text("12abc"), kInt32, "00000000 12"},
      {"abc as int32", Text("abc"), kInt32, "80460001 -"},
      {"-7.5 as int16", Text("-7.5"), kInt16, "00460001 -7"},
      {"0.0 as bool", Text("0.0"), kBool, "00000000 false"},
      {"wide 42 as uint8", WideText(L"42"), kUint8, "00000000 42"},
      {"wide string 1e3 as int32", Wide(L"1e3"), kInt32, "00000000 1000"},
      {"UTF-8 2.25 as double", Utf8("2.25"), kDouble, "00000000 2.25"},
      {"8-bit string 99 as uint64", Narrow("99"), kUint64, "00000000 99"},
      {"empty as int32", kEmpty, kInt32, "80460001 -"},
      {"void as double", kVoid, kDouble, "80460001 -"},
      {"empty array as bool", kEmptyArray, kBool, "80460001 -"},
  });
}

// The 8-bit text of the value, or the failure's code.
const Getter kNarrowText = [](qvIVariant* variant) {
  // The container starts out empty for the variant to fill, and is freed on both paths after its
  // content has been copied out.
  qvStringContainer text;
  KEL_StringAlloc(&text, nullptr, 0, 0);
  const qvresult rv = variant->GetAsNarrowString(&text);
  std::string result = KEL_FAILED(rv) ? Hex(rv) : std::string(text.m_data, text.m_length);
  // A void string also has no characters, so only the flag tells it apart from an ordinary empty
  // text.
  if (KEL_SUCCEEDED(rv) && (text.m_flags & KEL_STRING_VOID)) result = "<void>";
  KEL_StringFree(&text);
  return result;
};

// Doubles keep six significant digits: 1234567 rounds to 123457 and a zero fills the last place,
// giving 1234570. With eight integer digits the exponent form takes over, and at the small end it
// does so between 0.000001 and 0.0000001. Integers do not go through this rounding and print in
// full.
TEST_F(VariantConversions, NumbersAsText) {
  Check({
      {"1234567", Double(1234567), kNarrowText, "1234570"},
      {"12345678", Double(12345678), kNarrowText, "1.23457e+7"},
      {"0.000001", Double(0.000001), kNarrowText, "0.000001"},
      {"0.0000001", Double(0.0000001), kNarrowText, "1e-7"},
      {"0.5", Double(0.5), kNarrowText, "0.5"},
      {"-2", Double(-2), kNarrowText, "-2"},
      {"0", Double(0), kNarrowText, "0"},
      {"123.456", Double(123.456), kNarrowText, "123.456"},
      {"-0.00012345678", Double(-0.00012345678), kNarrowText, "-0.000123457"},
      {"float 3.7", Float(3.7f), kNarrowText, "3.7"},
      {"1e21", Double(1e21), kNarrowText, "1e+21"},
      {"infinity", Double(INFINITY), kNarrowText, "Infinity"},
      {"int64", Int64(-9000000000LL), kNarrowText, "-9000000000"},
      {"uint64", Uint64(~uint64(0)), kNarrowText, "18446744073709551615"},
      {"uint32", Uint32(4000000000u), kNarrowText, "4000000000"},
      {"int8", Int8(-5), kNarrowText, "-5"},
      {"bool", Bool(true), kNarrowText, "1"},
      {"char", Char('x'), kNarrowText, "x"},
      {"wchar keeps its low byte", WChar(0x141), kNarrowText, "A"},
      {"empty", kEmpty, kNarrowText, "<void>"},
      {"empty array", kEmptyArray, kNarrowText, "80460001"},
  });
}

TEST_F(VariantConversions, TextsAsNarrowText) {
  // The given size wins over the terminator, so only three of the six characters are stored.
  const Setter sized = [](qvIWritableVariant* w) { return w->SetAsTextWithSize(3, "abcdef"); };
  // Narrowing keeps the low byte of each wide unit, so 0x0141 becomes 0x41, 'A'. UTF-8 text is
  // decoded first: the pair C3 A9 becomes 0xE9, which then fits one byte.
  Check({
      {"a char string whole", Text("hello"), kNarrowText, "hello"},
      {"a sized char string", sized, kNarrowText, "abc"},
      {"a wide text narrowed", WideText(L"wide"), kNarrowText, "wide"},
      {"a wide string narrowed", Wide(L"w\x0141"), kNarrowText, "wA"},
      {"a UTF-8 string decoded and narrowed", Utf8("\xC3\xA9t\xC3\xA9"), kNarrowText, "\xE9t\xE9"},
      {"an 8-bit string", Narrow("plain"), kNarrowText, "plain"},
  });
}

// Unlike kNarrowText, this does not mark a void string, which would show as an empty text.
const Getter kUtf8Text = [](qvIVariant* variant) {
  qvStringContainer text;
  KEL_StringAlloc(&text, nullptr, 0, 0);
  const qvresult rv = variant->GetAsUTF8String(&text);
  std::string result = KEL_FAILED(rv) ? Hex(rv) : std::string(text.m_data, text.m_length);
  KEL_StringFree(&text);
  return result;
};

// Wide text is shown as hex so that the expected strings stay plain ASCII. Each unit ends with a
// space, the last one included, while a failure code has none.
const Getter kWideUnits = [](qvIVariant* variant) {
  qvWStringContainer text;
  KEL_WStringAlloc(&text, nullptr, 0, 0);
  const qvresult rv = variant->GetAsWideString(&text);
  std::string result = KEL_FAILED(rv) ? Hex(rv) : "";
  for (uint32 i = 0; KEL_SUCCEEDED(rv) && i < text.m_length; ++i) {
    // Four digits, a space and the terminator take six of the eight bytes.
    char unit[8];
    snprintf(unit, sizeof(unit), "%04x ", unsigned(text.m_data[i]));
    result += unit;
  }
  KEL_WStringFree(&text);
  return result;
};

TEST_F(VariantConversions, UTF8AndWideForms) {
  // Bytes of native text map to the code point of the same number: 0xE9 becomes U+00E9, which
  // UTF-8 writes as C3 A9. Numbers are first turned into text, so 42 gives the digits 0034 and
  // 0032.
  Check({
      {"a native character as UTF-8", Text("\xE9"), kUtf8Text, "\xC3\xA9"},
      {"an 8-bit string as UTF-8", Narrow("a\xFF"), kUtf8Text, "a\xC3\xBF"},
      {"a wchar as UTF-8", WChar(0x20AC), kUtf8Text, "\xE2\x82\xAC"},
      {"a wide string as UTF-8", Wide(L"\x00E9\x20AC"), kUtf8Text, "\xC3\xA9\xE2\x82\xAC"},
      {"a UTF-8 string copied", Utf8("\xE2\x82\xAC"), kUtf8Text, "\xE2\x82\xAC"},
      {"a number as UTF-8", Double(0.25), kUtf8Text, "0.25"},
      {"a native character widened", Text("\xE9"), kWideUnits, "00e9 "},
      {"a UTF-8 string decoded", Utf8("\xE2\x82\xAC"), kWideUnits, "20ac "},
      {"a wchar", WChar(0x20AC), kWideUnits, "20ac "},
      {"a number", Int32(42), kWideUnits, "0034 0032 "},
      {"an empty array", kEmptyArray, kWideUnits, "80460001"},
  });
}

TEST_F(VariantConversions, NewTextsCarryTheirSize) {
  kelcore::InterfacePtr<qvIWritableVariant> variant = MakeComponent<qvIWritableVariant>(KEL_VARIANT_CONTRACTID);
  // The null in the middle belongs to the value, so a copy that measured up to the first null
  // would come back with one character instead of three.
  ASSERT_EQ(variant->SetAsTextWithSize(3, "a\0b"), KEL_OK);
  uint32 size = 0;
  char* text = nullptr;
  ASSERT_EQ(variant->GetAsNewTextWithSize(&size, &text), KEL_OK);
  // Reading size + 1 characters brings the terminator after the counted text into the comparison,
  // which also holds only if size is 3.
  EXPECT_EQ(std::string(text, size + 1), std::string("a\0b\0", 4));
  KEL_Free(text);
  char16* wide = nullptr;
  ASSERT_EQ(variant->GetAsNewWideTextWithSize(&size, &wide), KEL_OK);
  // The size counts characters, not bytes, and leaves out the terminator checked below.
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(wide[2], L'b');
  EXPECT_EQ(wide[3], 0);
  KEL_Free(wide);
  ASSERT_EQ(variant->SetAsDouble(12345678), KEL_OK);
  ASSERT_EQ(variant->GetAsNewText(&text), KEL_OK);
  EXPECT_STREQ(text, "1.23457e+7");
  KEL_Free(text);
}

TEST_F(VariantConversions, IDsFromTextAndInterfaces) {
  const qvID id = {0x0123abcd, 0x4567, 0x89ef, {0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0x06, 0x17}};
  kelcore::InterfacePtr<qvIWritableVariant> variant = MakeComponent<qvIWritableVariant>(KEL_VARIANT_CONTRACTID);
  qvID got = {};
  // Parsing takes braces and hex digits of either case, while the text written further down is all
  // lower case.
  ASSERT_EQ(variant->SetAsText("{0123ABCD-4567-89ef-a0b1-c2d3e4f50617}"), KEL_OK);
  EXPECT_EQ(variant->GetAsID(&got), KEL_OK);
  EXPECT_EQ(got, id);
  ASSERT_EQ(variant->SetAsText("no id"), KEL_OK);
  EXPECT_EQ(variant->GetAsID(&got), KEL_E_CANNOT_CONVERT);
  ASSERT_EQ(variant->SetAsID(id), KEL_OK);
  EXPECT_EQ(kNarrowText(variant.Get()), "{0123abcd-4567-89ef-a0b1-c2d3e4f50617}");
  CountedObject* object = CountedObject::New();
  // For an interface, GetAsID returns the ID it was stored under: qvIBase's for SetAsBase, the
  // caller's for SetAsInterface.
  ASSERT_EQ(variant->SetAsBase(object), KEL_OK);
  EXPECT_EQ(variant->GetAsID(&got), KEL_OK);
  EXPECT_EQ(got, qvIBase::kIID);
  ASSERT_EQ(variant->SetAsInterface(id, object), KEL_OK);
  EXPECT_EQ(variant->GetAsID(&got), KEL_OK);
  EXPECT_EQ(got, id);
  // A stored interface has an ID but neither a text nor a number, and its ID is not used in their
  // place.
  EXPECT_EQ(kNarrowText(variant.Get()), "80460001");
  EXPECT_EQ(kInt32(variant.Get()), "80460001 -");
  variant.Reset();
  // Dropping the variant gives back the reference it held, leaving only the one that New gave this
  // test.
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
}

}  // namespace
