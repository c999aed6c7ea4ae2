// qvVariant: getters over the conversions of VariantData; every setter
// builds the new value aside and swaps it in, so a setter that fails, or one
// given the variant's own value, never loses or frees what is held.
#include "values/variant.h"

#include <string.h>

#include <new>
#include <string>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/id_text.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"
#include "strings/string_ops.h"
#include "values/variant_data.h"

namespace kelcore {

namespace {

// Implements a variant that holds one typed value in a VariantData and converts it when it is
// read. Value getters pass m_data to the ConvertTo functions or hand out copies of text and arrays
// and new interface references, which the caller then owns. Value setters check m_writable, fill a
// local VariantData and give it to Commit, which swaps it in and clears the old one.
// SetFromVariant does the same with a value fetched through the public getters of another variant,
// so the source may be a different implementation of qvIVariant.
bool IsTextType(uint16 type) {
  switch (type) {
    case KEL_DATA_WSTRING_OBJECT2:
    case KEL_DATA_CHAR_TEXT:
    case KEL_DATA_WCHAR_TEXT:
    case KEL_DATA_CHAR_TEXT_SIZED:
    case KEL_DATA_WCHAR_TEXT_SIZED:
    case KEL_DATA_UTF8_STRING:
    case KEL_DATA_CSTRING:
    case KEL_DATA_WSTRING:
      return true;
    default:
      return false;
  }
}

// Makes a heap container for a VariantData to hold, or returns null on failure.
qvWStringContainer* CopyWStringObject(const qvWStringContainer* value) {
  auto* string = new (std::nothrow) qvWStringContainer;
  if (!string) return nullptr;
  KEL_WStringAlloc(string, nullptr, 0, 0);
  // The lengths are compared as well, so a copy that came out shorter counts as failed. The
  // contents are then freed before the container that refers to them.
  if (KEL_FAILED(KEL_WStringCopy(string, value)) || string->m_length != value->m_length) {
    KEL_WStringFree(string);
    delete string;
    return nullptr;
  }
  return string;
}

// Serves both KEL_DATA_CSTRING and KEL_DATA_UTF8_STRING; the type code stored beside the container
// tells the two apart.
qvStringContainer* CopyStringObject(const qvStringContainer* value) {
  auto* string = new (std::nothrow) qvStringContainer;
  if (!string) return nullptr;
  KEL_StringAlloc(string, nullptr, 0, 0);
  if (KEL_FAILED(KEL_StringCopy(string, value)) || string->m_length != value->m_length) {
    KEL_StringFree(string);
    delete string;
    return nullptr;
  }
  return string;
}

// Scoped containers for the text getters.
struct NarrowText {
  NarrowText() { KEL_StringAlloc(&m_text, nullptr, 0, 0); }
  ~NarrowText() { KEL_StringFree(&m_text); }
  // A copied wrapper would free the same container twice.
  NarrowText(const NarrowText&) = delete;
  NarrowText& operator=(const NarrowText&) = delete;
  qvStringContainer m_text;
};

struct WideText {
  WideText() { KEL_WStringAlloc(&m_text, nullptr, 0, 0); }
  ~WideText() { KEL_WStringFree(&m_text); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  qvWStringContainer m_text;
};

class qvVariant final : public qvIWritableVariant {
  KEL_DECL_PLAIN_REFCOUNT(qvVariant)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIWritableVariant>(this), Iface<qvIVariant>(this));
  }

  KEL_METHOD GetDataType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_data.m_type;
    return KEL_OK;
  }

  // The scalar getters hand m_data to the matching ConvertTo function and return its code
  // unchanged, so a change of conversion rules belongs there.
  KEL_METHOD GetAsInt8(int8* out) override { return ConvertToInt8(m_data, out); }
  KEL_METHOD GetAsInt16(int16* out) override { return ConvertToInt16(m_data, out); }
  KEL_METHOD GetAsInt32(int32* out) override { return ConvertToInt32(m_data, out); }
  KEL_METHOD GetAsInt64(int64* out) override { return ConvertToInt64(m_data, out); }
  KEL_METHOD GetAsUint8(uint8* out) override { return ConvertToUint8(m_data, out); }
  KEL_METHOD GetAsUint16(uint16* out) override { return ConvertToUint16(m_data, out); }
  KEL_METHOD GetAsUint32(uint32* out) override { return ConvertToUint32(m_data, out); }
  KEL_METHOD GetAsUint64(uint64* out) override { return ConvertToUint64(m_data, out); }
  KEL_METHOD GetAsFloat(float* out) override { return ConvertToFloat(m_data, out); }
  KEL_METHOD GetAsDouble(double* out) override { return ConvertToDouble(m_data, out); }
  KEL_METHOD GetAsBool(bool* out) override { return ConvertToBool(m_data, out); }
  KEL_METHOD GetAsChar(char* out) override { return ConvertToChar(m_data, out); }
  KEL_METHOD GetAsWChar(char16* out) override { return ConvertToWChar(m_data, out); }

  KEL_METHOD GetAsID(qvID* out) override;

  KEL_METHOD GetAsWideString(qvWStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return ConvertToWide(m_data, out);
  }
  KEL_METHOD GetAsWideString2(qvWStringContainer* out) override { return GetAsWideString(out); }
  KEL_METHOD GetAsNarrowString(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return ConvertToNarrow(m_data, out);
  }
  KEL_METHOD GetAsUTF8String(qvStringContainer* out) override {
    if (!out) return KEL_E_POINTER;
    return ConvertToUTF8(m_data, out);
  }

  // A null size is accepted there and means that the caller does without the length.
  KEL_METHOD GetAsNewText(char** out) override { return GetAsNewTextWithSize(nullptr, out); }
  KEL_METHOD GetAsNewWideText(char16** out) override { return GetAsNewWideTextWithSize(nullptr, out); }
  KEL_METHOD GetAsNewTextWithSize(uint32* size, char** out) override;
  KEL_METHOD GetAsNewWideTextWithSize(uint32* size, char16** out) override;

  KEL_METHOD GetAsBase(qvIBase** out) override;
  KEL_METHOD GetAsInterface(qvID** iid, void** out) override;
  KEL_METHOD GetAsArray(uint16* elementType, qvID* elementIID, uint32* count, void** out) override;

  KEL_METHOD GetWritable(bool* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_writable;
    return KEL_OK;
  }
  KEL_METHOD SetWritable(bool writable) override {
    // A one-way switch: after false, asking for true fails for the rest of the object's life.
    // Asking for the state already held succeeds.
    if (writable && !m_writable) return KEL_E_FAIL;
    m_writable = writable;
    return KEL_OK;
  }

  // The type code and the member must name the same kind, because readers choose the member by
  // m_type.
  KEL_METHOD SetAsInt8(int8 value) override { return SetScalar(KEL_DATA_INT8, &VariantData::Value::m_int8, value); }
  KEL_METHOD SetAsInt16(int16 value) override { return SetScalar(KEL_DATA_INT16, &VariantData::Value::m_int16, value); }
  KEL_METHOD SetAsInt32(int32 value) override { return SetScalar(KEL_DATA_INT32, &VariantData::Value::m_int32, value); }
  KEL_METHOD SetAsInt64(int64 value) override { return SetScalar(KEL_DATA_INT64, &VariantData::Value::m_int64, value); }
  KEL_METHOD SetAsUint8(uint8 value) override { return SetScalar(KEL_DATA_UINT8, &VariantData::Value::m_uint8, value); }
  KEL_METHOD SetAsUint16(uint16 value) override { return SetScalar(KEL_DATA_UINT16, &VariantData::Value::m_uint16, value); }
  KEL_METHOD SetAsUint32(uint32 value) override { return SetScalar(KEL_DATA_UINT32, &VariantData::Value::m_uint32, value); }
  KEL_METHOD SetAsUint64(uint64 value) override { return SetScalar(KEL_DATA_UINT64, &VariantData::Value::m_uint64, value); }
  KEL_METHOD SetAsFloat(float value) override { return SetScalar(KEL_DATA_FLOAT, &VariantData::Value::m_float, value); }
  KEL_METHOD SetAsDouble(double value) override { return SetScalar(KEL_DATA_DOUBLE, &VariantData::Value::m_double, value); }
  // Stored as an int32 holding 1 or 0, the same form that ReadFrom produces.
  KEL_METHOD SetAsBool(bool value) override { return SetScalar(KEL_DATA_BOOL, &VariantData::Value::m_bool, int32(value ? 1 : 0)); }
  KEL_METHOD SetAsChar(char value) override { return SetScalar(KEL_DATA_CHAR, &VariantData::Value::m_char, value); }
  KEL_METHOD SetAsWChar(char16 value) override { return SetScalar(KEL_DATA_WCHAR, &VariantData::Value::m_wchar, value); }
  KEL_METHOD SetAsID(const qvID& value) override { return SetScalar(KEL_DATA_ID, &VariantData::Value::m_id, value); }

  KEL_METHOD SetAsWideString(const qvWStringContainer* value) override;
  KEL_METHOD SetAsWideString2(const qvWStringContainer* value) override { return SetAsWideString(value); }
  KEL_METHOD SetAsNarrowString(const qvStringContainer* value) override {
    return SetStringObject(KEL_DATA_CSTRING, value);
  }
  KEL_METHOD SetAsUTF8String(const qvStringContainer* value) override {
    return SetStringObject(KEL_DATA_UTF8_STRING, value);
  }
  KEL_METHOD SetAsText(const char* text) override {
    if (!text) return KEL_E_POINTER;
    // The text ends at its first zero; one with zeros inside needs SetAsTextWithSize.
    return SetAsTextWithSize(uint32(strlen(text)), text);
  }
  KEL_METHOD SetAsWideText(const char16* text) override {
    if (!text) return KEL_E_POINTER;
    return SetAsWideTextWithSize(uint32(wcslen(text)), text);
  }
  KEL_METHOD SetAsTextWithSize(uint32 size, const char* text) override;
  KEL_METHOD SetAsWideTextWithSize(uint32 size, const char16* text) override;
  KEL_METHOD SetAsBase(qvIBase* value) override { return SetAsInterface(qvIBase::kIID, value); }
  KEL_METHOD SetAsInterface(const qvID& iid, void* value) override;
  KEL_METHOD SetAsArray(uint16 elementType, const qvID* elementIID, uint32 count, void* elements) override;
  KEL_METHOD SetAsVoid() override { return SetEmptyKind(KEL_DATA_VOID); }
  KEL_METHOD SetAsEmpty() override { return SetEmptyKind(KEL_DATA_EMPTY); }
  KEL_METHOD SetAsEmptyArray() override { return SetEmptyKind(KEL_DATA_EMPTY_ARRAY); }
  KEL_METHOD SetFromVariant(qvIVariant* source) override;

 private:
  ~qvVariant() = default;

  // Takes the new value and frees the old one.
  qvresult Commit(VariantData& value) {
    // After the swap the local holds the old value, which Clear then frees. The member is already
    // complete at that point, so an object released by Clear that calls back into this variant
    // finds the new value.
    m_data.Swap(value);
    value.Clear();
    return KEL_OK;
  }

  // For values stored directly in the member, IDs included. With nothing to allocate, the writable
  // check is the one way to fail.
  template <class Member, class T>
  qvresult SetScalar(uint16 type, Member member, T value) {
    if (!m_writable) return KEL_E_READ_ONLY;
    VariantData next;
    next.m_type = type;
    next.m_value.*member = value;
    return Commit(next);
  }

  // For kinds that carry no value: the type code says it all.
  qvresult SetEmptyKind(uint16 type) {
    if (!m_writable) return KEL_E_READ_ONLY;
    VariantData next;
    next.m_type = type;
    return Commit(next);
  }

  qvresult SetStringObject(uint16 type, const qvStringContainer* value) {
    if (!m_writable) return KEL_E_READ_ONLY;
    if (!value) return KEL_E_POINTER;
    VariantData next;
    // Filled before m_type is set, so on failure next is not destroyed as a string it does not
    // have.
    next.m_value.m_string = CopyStringObject(value);
    if (!next.m_value.m_string) return KEL_E_OUTOFMEMORY;
    next.m_type = type;
    return Commit(next);
  }

  // The source's value of `type`, read through its own getters, in `next`.
  qvresult ReadFrom(qvIVariant* source, uint16 type, VariantData& next);

  VariantData m_data;
  // Guards m_data against the value setters; value getters ignore it.
  bool m_writable = true;
};

// Interface kinds answer with the ID of their interface, and text is parsed as an ID. Numbers,
// arrays and the empty kinds give KEL_E_CANNOT_CONVERT.
qvresult qvVariant::GetAsID(qvID* out) {
  if (!out) return KEL_E_POINTER;
  switch (m_data.m_type) {
    case KEL_DATA_ID:
      *out = m_data.m_value.m_id;
      return KEL_OK;
    // This kind is treated as having no ID of its own, so it stands for qvIBase, as in
    // GetAsInterface.
    case KEL_DATA_INTERFACE:
      *out = qvIBase::kIID;
      return KEL_OK;
    case KEL_DATA_INTERFACE_WITH_ID:
      *out = m_data.m_value.m_interface.m_iid;
      return KEL_OK;
    default:
      break;
  }
  if (!IsTextType(m_data.m_type)) return KEL_E_CANNOT_CONVERT;
  NarrowText text;
  qvresult rv = ConvertToNarrow(m_data, &text.m_text);
  if (KEL_FAILED(rv)) return rv;
  try {
    // ParseID is given no length, so the text must end in a zero; the copy provides one whatever
    // the container does.
    const std::string terminated(text.m_text.m_data, text.m_text.m_length);
    return ParseID(terminated.c_str(), out) ? KEL_OK : KEL_E_CANNOT_CONVERT;
  } catch (...) {
    // The string's constructor may throw, and the exception must not leave an interface method.
    return KEL_E_OUTOFMEMORY;
  }
}

// Converts into a scoped container, freed on each way out, and then gives the caller a separate
// block. The size is written on success alone, so a caller must not read it after a failure.
qvresult qvVariant::GetAsNewTextWithSize(uint32* size, char** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  NarrowText text;
  qvresult rv = ConvertToNarrow(m_data, &text.m_text);
  if (KEL_FAILED(rv)) return rv;
  *out = HeapCopy(text.m_text.m_data, text.m_text.m_length);
  if (!*out) return KEL_E_OUTOFMEMORY;
  if (size) *size = text.m_text.m_length;
  return KEL_OK;
}

// Works like the 8-bit getter above; size counts char16 units, not bytes.
qvresult qvVariant::GetAsNewWideTextWithSize(uint32* size, char16** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  WideText text;
  qvresult rv = ConvertToWide(m_data, &text.m_text);
  if (KEL_FAILED(rv)) return rv;
  *out = HeapCopy(text.m_text.m_data, text.m_text.m_length);
  if (!*out) return KEL_E_OUTOFMEMORY;
  if (size) *size = text.m_text.m_length;
  return KEL_OK;
}

qvresult qvVariant::GetAsBase(qvIBase** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (m_data.m_type != KEL_DATA_INTERFACE && m_data.m_type != KEL_DATA_INTERFACE_WITH_ID)
    return KEL_E_CANNOT_CONVERT;
  qvIBase* object = m_data.m_value.m_interface.m_object;
  // QueryInterface supplies the caller's reference. A held null object is a success with a null
  // result.
  return object ? object->QueryInterface(qvIBase::kIID, reinterpret_cast<void**>(out)) : KEL_OK;
}

qvresult qvVariant::GetAsInterface(qvID** iid, void** out) {
  // Both outputs are required and are cleared before anything can fail, so after a later error the
  // caller finds no stale pointer to free or release.
  if (!iid || !out) return KEL_E_POINTER;
  *iid = nullptr;
  *out = nullptr;
  qvID id;
  if (m_data.m_type == KEL_DATA_INTERFACE) {
    id = qvIBase::kIID;
  } else if (m_data.m_type == KEL_DATA_INTERFACE_WITH_ID) {
    id = m_data.m_value.m_interface.m_iid;
  } else {
    return KEL_E_CANNOT_CONVERT;
  }
  // Allocated before the object is queried, so that running out of memory cannot strand a
  // reference already taken.
  auto* copy = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
  if (!copy) return KEL_E_OUTOFMEMORY;
  *copy = id;
  qvIBase* object = m_data.m_value.m_interface.m_object;
  // A null object still succeeds: the caller gets its ID and a null pointer.
  if (object) {
    qvresult rv = object->QueryInterface(id, out);
    if (KEL_FAILED(rv)) {
      // The ID goes out together with the object or not at all.
      KEL_Free(copy);
      return rv;
    }
  }
  *iid = copy;
  return KEL_OK;
}

qvresult qvVariant::GetAsArray(uint16* elementType, qvID* elementIID, uint32* count, void** out) {
  if (!elementType || !count || !out) return KEL_E_POINTER;
  *out = nullptr;
  if (m_data.m_type != KEL_DATA_ARRAY) return KEL_E_CANNOT_CONVERT;
  const VariantArray& array = m_data.m_value.m_array;
  // The elements are copied first, and the descriptions are written once that has worked. On
  // failure elementType, elementIID and count keep what the caller had in them.
  qvresult rv = CopyArrayElements(array.m_elementType, array.m_count, array.m_elements, out);
  if (KEL_FAILED(rv)) return rv;
  *elementType = array.m_elementType;
  // Optional, unlike the other outputs: callers that do not need the element ID may pass null.
  if (elementIID) *elementIID = array.m_elementIID;
  *count = array.m_count;
  return KEL_OK;
}

qvresult qvVariant::SetAsWideString(const qvWStringContainer* value) {
  if (!m_writable) return KEL_E_READ_ONLY;
  if (!value) return KEL_E_POINTER;
  VariantData next;
  next.m_value.m_wstring = CopyWStringObject(value);
  if (!next.m_value.m_wstring) return KEL_E_OUTOFMEMORY;
  // Both wide string setters end here, so either one is reported as KEL_DATA_WSTRING.
  next.m_type = KEL_DATA_WSTRING;
  return Commit(next);
}

// The length comes from size and not from a search for a zero. SetAsText also ends here, so its
// values are reported as KEL_DATA_CHAR_TEXT_SIZED.
qvresult qvVariant::SetAsTextWithSize(uint32 size, const char* text) {
  if (!m_writable) return KEL_E_READ_ONLY;
  if (!text) return KEL_E_POINTER;
  VariantData next;
  next.m_value.m_sized.m_data = HeapCopy(text, size);
  // Null counts as a failure even for size 0, so an empty text needs a block too.
  if (!next.m_value.m_sized.m_data) return KEL_E_OUTOFMEMORY;
  next.m_value.m_sized.m_length = size;
  next.m_type = KEL_DATA_CHAR_TEXT_SIZED;
  return Commit(next);
}

// size counts char16 units, as the wcslen in SetAsWideText does.
qvresult qvVariant::SetAsWideTextWithSize(uint32 size, const char16* text) {
  if (!m_writable) return KEL_E_READ_ONLY;
  if (!text) return KEL_E_POINTER;
  VariantData next;
  next.m_value.m_wsized.m_data = HeapCopy(text, size);
  if (!next.m_value.m_wsized.m_data) return KEL_E_OUTOFMEMORY;
  next.m_value.m_wsized.m_length = size;
  next.m_type = KEL_DATA_WCHAR_TEXT_SIZED;
  return Commit(next);
}

qvresult qvVariant::SetAsInterface(const qvID& iid, void* value) {
  if (!m_writable) return KEL_E_READ_ONLY;
  VariantData next;
  // The cast from void* adjusts nothing, so the caller must pass an address that is valid as a
  // qvIBase*.
  auto* object = static_cast<qvIBase*>(value);
  if (object) object->AddRef();  // before the old value, which may be the same, is released
  next.m_value.m_interface.m_object = object;
  // Recorded as given: the object is not asked for this interface until GetAsInterface queries it.
  next.m_value.m_interface.m_iid = iid;
  next.m_type = KEL_DATA_INTERFACE_WITH_ID;
  return Commit(next);
}

qvresult qvVariant::SetAsArray(uint16 elementType, const qvID* elementIID, uint32 count, void* elements) {
  if (!m_writable) return KEL_E_READ_ONLY;
  VariantData next;
  VariantArray& array = next.m_value.m_array;
  // The variant gets its own copy, so the caller keeps its array. If copying fails, next has not
  // been marked as an array and the held value is untouched.
  qvresult rv = CopyArrayElements(elementType, count, elements, &array.m_elements);
  if (KEL_FAILED(rv)) return rv;
  array.m_elementType = elementType;
  // A null element ID is replaced by a default one, so GetAsArray has a value to return.
  array.m_elementIID = elementIID ? *elementIID : qvID{};
  array.m_count = count;
  next.m_type = KEL_DATA_ARRAY;
  return Commit(next);
}

// Reads the kinds that fit in a member directly, through the source's getter of the same type. It
// leaves m_type alone; SetFromVariant sets it once the read has succeeded.
qvresult qvVariant::ReadFrom(qvIVariant* source, uint16 type, VariantData& next) {
  VariantData::Value& v = next.m_value;
  switch (type) {
    case KEL_DATA_INT8: return source->GetAsInt8(&v.m_int8);
    case KEL_DATA_INT16: return source->GetAsInt16(&v.m_int16);
    case KEL_DATA_INT32: return source->GetAsInt32(&v.m_int32);
    case KEL_DATA_INT64: return source->GetAsInt64(&v.m_int64);
    case KEL_DATA_UINT8: return source->GetAsUint8(&v.m_uint8);
    case KEL_DATA_UINT16: return source->GetAsUint16(&v.m_uint16);
    case KEL_DATA_UINT32: return source->GetAsUint32(&v.m_uint32);
    case KEL_DATA_UINT64: return source->GetAsUint64(&v.m_uint64);
    case KEL_DATA_FLOAT: return source->GetAsFloat(&v.m_float);
    case KEL_DATA_DOUBLE: return source->GetAsDouble(&v.m_double);
    case KEL_DATA_BOOL: {
      // The getter writes a bool while the member takes 1 or 0, so a local stands between them. It
      // starts as false, which keeps the member defined even if the getter fails.
      bool value = false;
      qvresult rv = source->GetAsBool(&value);
      v.m_bool = value ? 1 : 0;
      return rv;
    }
    case KEL_DATA_CHAR: return source->GetAsChar(&v.m_char);
    case KEL_DATA_WCHAR: return source->GetAsWChar(&v.m_wchar);
    case KEL_DATA_ID: return source->GetAsID(&v.m_id);
    // Reached by codes without a scalar getter above.
    default: return KEL_E_FAIL;
  }
}

// The source may be this very variant, since reading is finished before Commit changes m_data.
// Some kinds are stored under another code than the source reports: wide texts become
// KEL_DATA_WSTRING, char texts take the sized form, and interfaces get the form with an ID. An
// error from the source is returned as it is and leaves the held value in place.
qvresult qvVariant::SetFromVariant(qvIVariant* source) {
  if (!m_writable) return KEL_E_READ_ONLY;
  if (!source) return KEL_E_POINTER;
  uint16 type = KEL_DATA_EMPTY;
  qvresult rv = source->GetDataType(&type);
  if (KEL_FAILED(rv)) return rv;

  VariantData next;
  VariantData::Value& v = next.m_value;
  switch (type) {
    case KEL_DATA_VOID:
    case KEL_DATA_EMPTY:
    // These have nothing to fetch; the code alone is carried over.
    case KEL_DATA_EMPTY_ARRAY:
      break;
    case KEL_DATA_WSTRING_OBJECT2:
    case KEL_DATA_WCHAR_TEXT:
    case KEL_DATA_WCHAR_TEXT_SIZED:
    case KEL_DATA_WSTRING: {
      WideText text;
      rv = source->GetAsWideString(&text.m_text);
      if (KEL_FAILED(rv)) return rv;
      // The scoped container is freed at the end of this block, so the value needs one of its own.
      v.m_wstring = CopyWStringObject(&text.m_text);
      if (!v.m_wstring) return KEL_E_OUTOFMEMORY;
      type = KEL_DATA_WSTRING;
      break;
    }
    case KEL_DATA_CHAR_TEXT:
    case KEL_DATA_CHAR_TEXT_SIZED:
      // The getter returns a new block with its length, and next takes it over without a second
      // copy.
      rv = source->GetAsNewTextWithSize(&v.m_sized.m_length, &v.m_sized.m_data);
      if (KEL_FAILED(rv)) return rv;
      type = KEL_DATA_CHAR_TEXT_SIZED;
      break;
    case KEL_DATA_UTF8_STRING:
    case KEL_DATA_CSTRING: {
      NarrowText text;
      // Each kind is read through its own getter and type is not changed afterwards, so UTF-8 text
      // stays marked as UTF-8.
      rv = type == KEL_DATA_UTF8_STRING ? source->GetAsUTF8String(&text.m_text)
                                        : source->GetAsNarrowString(&text.m_text);
      if (KEL_FAILED(rv)) return rv;
      v.m_string = CopyStringObject(&text.m_text);
      if (!v.m_string) return KEL_E_OUTOFMEMORY;
      break;
    }
    case KEL_DATA_INTERFACE:
    case KEL_DATA_INTERFACE_WITH_ID: {
      qvID* iid = nullptr;
      void* object = nullptr;
      rv = source->GetAsInterface(&iid, &object);
      if (KEL_FAILED(rv)) return rv;
      v.m_interface.m_object = static_cast<qvIBase*>(object);  // the new reference is kept
      // A source that succeeds without giving an ID is taken to mean qvIBase.
      v.m_interface.m_iid = iid ? *iid : qvIBase::kIID;
      // The ID has been copied into the value, so the block the getter returned is no longer
      // needed.
      KEL_Free(iid);
      type = KEL_DATA_INTERFACE_WITH_ID;
      break;
    }
    case KEL_DATA_ARRAY: {
      VariantArray& array = v.m_array;
      // The elements arrive as a copy made for the caller, so next keeps them as they are.
      rv = source->GetAsArray(&array.m_elementType, &array.m_elementIID, &array.m_count,
                              &array.m_elements);
      if (KEL_FAILED(rv)) return rv;
      break;
    }
    default:
      if (type > KEL_DATA_ID) return KEL_E_FAIL;  // not a type code of the table
      rv = ReadFrom(source, type, next);
      if (KEL_FAILED(rv)) return rv;
      break;
  }
  // Set last, after the cases above have settled the final code. An early return therefore leaves
  // next without the label of a value that was not fully read.
  next.m_type = type;
  return Commit(next);
}

}  // namespace

qvresult NewVariant(qvIWritableVariant** out) {
  if (!out) return KEL_E_POINTER;
  auto* variant = new (std::nothrow) qvVariant;
  *out = variant;
  // The result is already null here, because the failed pointer was stored first.
  if (!variant) return KEL_E_OUTOFMEMORY;
  // This reference belongs to the caller.
  variant->AddRef();
  return KEL_OK;
}

qvresult __cdecl VariantConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<qvVariant>(outer, iid, out);
}

}  // namespace kelcore
