// The value a variant holds: a data type code (kel/variant.h) and one slot.
// String objects are heap containers, texts and array blocks KEL_Alloc
// blocks, interfaces held AddRef'd. Conversions read a VariantData; the
// variant builds a new one for every set and swaps it in, so a failed set
// leaves the old value.
#pragma once

#include "kel/results.h"
#include "kel/variant.h"

namespace kelcore {

struct VariantArray {
  uint16 m_elementType;
  qvID m_elementIID;
  uint32 m_count;
  void* m_elements;
};

struct VariantData {
  uint16 m_type = KEL_DATA_EMPTY;
  union Value {
    int8 m_int8;
    int16 m_int16;
    int32 m_int32;
    int64 m_int64;
    uint8 m_uint8;
    uint16 m_uint16;
    uint32 m_uint32;
    uint64 m_uint64;
    float m_float;
    double m_double;
    int32 m_bool;
    char m_char;
    char16 m_wchar;
    qvID m_id;
    char* m_text;     // KEL_DATA_CHAR_TEXT
    char16* m_wtext;  // KEL_DATA_WCHAR_TEXT
    struct {
      char* m_data;
      uint32 m_length;
    } m_sized;  // KEL_DATA_CHAR_TEXT_SIZED
    struct {
      char16* m_data;
      uint32 m_length;
    } m_wsized;                    // KEL_DATA_WCHAR_TEXT_SIZED
    qvStringContainer* m_string;   // KEL_DATA_UTF8_STRING, KEL_DATA_CSTRING
    qvWStringContainer* m_wstring;  // KEL_DATA_WSTRING, KEL_DATA_WSTRING_OBJECT2
    struct {
      qvIBase* m_object;
      qvID m_iid;
    } m_interface;  // KEL_DATA_INTERFACE, KEL_DATA_INTERFACE_WITH_ID
    VariantArray m_array;
  } m_value = {};

  VariantData() = default;
  ~VariantData() { Clear(); }
  VariantData(const VariantData&) = delete;
  VariantData& operator=(const VariantData&) = delete;

  // Frees what the value owns; the type becomes KEL_DATA_EMPTY.
  void Clear();
  void Swap(VariantData& other);
};

// New heap string objects holding a copy of the text; null when out of memory.
qvStringContainer* NewStringObject(const char* data, uint32 length);
qvWStringContainer* NewWStringObject(const char16* data, uint32 length);

// Bytes of one array element, 0 for a type that cannot be one.
uint32 ArrayElementSize(uint16 type);
// A new KEL_Alloc block of `count` elements copied from `elements` (IDs and
// texts copied, interfaces AddRef'd; null elements stay null). 0x80004003
// for no elements, 0x80070057 for a type that cannot be an element,
// 0x8007000E when memory runs out (nothing is left allocated).
qvresult CopyArrayElements(uint16 type, uint32 count, const void* elements, void** out);
void FreeArrayElements(uint16 type, uint32 count, void* elements);

// Numeric conversions of the stored value; see variant_numbers.cpp.
qvresult ConvertToInt8(const VariantData& data, int8* out);
qvresult ConvertToInt16(const VariantData& data, int16* out);
qvresult ConvertToInt32(const VariantData& data, int32* out);
qvresult ConvertToInt64(const VariantData& data, int64* out);
qvresult ConvertToUint8(const VariantData& data, uint8* out);
qvresult ConvertToUint16(const VariantData& data, uint16* out);
qvresult ConvertToUint32(const VariantData& data, uint32* out);
qvresult ConvertToUint64(const VariantData& data, uint64* out);
qvresult ConvertToFloat(const VariantData& data, float* out);
qvresult ConvertToDouble(const VariantData& data, double* out);
qvresult ConvertToBool(const VariantData& data, bool* out);
qvresult ConvertToChar(const VariantData& data, char* out);
qvresult ConvertToWChar(const VariantData& data, char16* out);

// Text conversions into the caller's container; see variant_text.cpp.
qvresult ConvertToWide(const VariantData& data, qvWStringContainer* out);
qvresult ConvertToNarrow(const VariantData& data, qvStringContainer* out);
qvresult ConvertToUTF8(const VariantData& data, qvStringContainer* out);
// The number rule of float and double texts: 6 significant digits.
qvresult FormatNumber(double value, qvStringContainer* out);

}  // namespace kelcore
