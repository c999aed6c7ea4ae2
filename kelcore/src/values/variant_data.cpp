// VariantData: ownership of the stored value and array element copies.
#include "values/variant_data.h"

#include <string.h>

#include <new>
#include <utility>

#include "kel/memory.h"
#include "strings/string_ops.h"

namespace kelcore {

namespace {

// The contents go before the container itself, whose delete matches the nothrow new in
// NewStringObject.
void DeleteString(qvStringContainer* string) {
  if (!string) return;
  KEL_StringFree(string);
  delete string;
}

void DeleteWString(qvWStringContainer* string) {
  if (!string) return;
  KEL_WStringFree(string);
  delete string;
}

// Copies or releases one element of an array in place.
bool CopyElement(uint16 type, const void* from, void* to) {
  // The slot at `to` is written just on success, so a failed copy leaves nothing in it that would
  // need freeing.
  switch (type) {
    case KEL_DATA_ID: {
      // An array holds pointers to IDs, so `from` and `to` are addresses of pointers and the ID
      // gets a block of its own.
      const qvID* id = *static_cast<qvID* const*>(from);
      qvID* copy = nullptr;
      if (id) {
        copy = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
        if (!copy) return false;
        *copy = *id;
      }
      *static_cast<qvID**>(to) = copy;
      return true;
    }
    case KEL_DATA_CHAR_TEXT: {
      const char* text = *static_cast<char* const*>(from);
      // A null copy means failure only if there was a text to copy; a null text is a valid
      // element.
      char* copy = text ? HeapCopy(text, uint32(strlen(text))) : nullptr;
      if (text && !copy) return false;
      *static_cast<char**>(to) = copy;
      return true;
    }
    case KEL_DATA_WCHAR_TEXT: {
      const char16* text = *static_cast<char16* const*>(from);
      char16* copy = text ? HeapCopy(text, uint32(wcslen(text))) : nullptr;
      if (text && !copy) return false;
      *static_cast<char16**>(to) = copy;
      return true;
    }
    case KEL_DATA_INTERFACE:
    case KEL_DATA_INTERFACE_WITH_ID: {
      qvIBase* object = *static_cast<qvIBase* const*>(from);
      // This reference belongs to the new array and is given back by FreeElement.
      if (object) object->AddRef();
      *static_cast<qvIBase**>(to) = object;
      return true;
    }
    default:
      // Plain values are copied as bytes; CopyArrayElements has already turned away types of size
      // 0.
      memcpy(to, from, ArrayElementSize(type));
      return true;
  }
}

void FreeElement(uint16 type, void* element) {
  // Mirrors CopyElement: a type that gets its own block or reference there needs a case here, or
  // freeing the array leaks it.
  switch (type) {
    case KEL_DATA_ID:
    case KEL_DATA_CHAR_TEXT:
    case KEL_DATA_WCHAR_TEXT:
      KEL_Free(*static_cast<void**>(element));
      break;
    case KEL_DATA_INTERFACE:
    case KEL_DATA_INTERFACE_WITH_ID:
      if (qvIBase* object = *static_cast<qvIBase**>(element)) object->Release();
      break;
    default:
      break;
  }
}

}  // namespace

// m_type decides which union member is read, so the two must always be set together. A single
// KEL_DATA_ID needs no case, because it lies in the slot itself, unlike an ID in an array.
void VariantData::Clear() {
  switch (m_type) {
    case KEL_DATA_CHAR_TEXT:
      KEL_Free(m_value.m_text);
      break;
    case KEL_DATA_WCHAR_TEXT:
      KEL_Free(m_value.m_wtext);
      break;
    case KEL_DATA_CHAR_TEXT_SIZED:
      KEL_Free(m_value.m_sized.m_data);
      break;
    case KEL_DATA_WCHAR_TEXT_SIZED:
      KEL_Free(m_value.m_wsized.m_data);
      break;
    case KEL_DATA_UTF8_STRING:
    case KEL_DATA_CSTRING:
      DeleteString(m_value.m_string);
      break;
    case KEL_DATA_WSTRING:
    case KEL_DATA_WSTRING_OBJECT2:
      DeleteWString(m_value.m_wstring);
      break;
    case KEL_DATA_INTERFACE:
    case KEL_DATA_INTERFACE_WITH_ID:
      if (m_value.m_interface.m_object) m_value.m_interface.m_object->Release();
      break;
    case KEL_DATA_ARRAY:
      FreeArrayElements(m_value.m_array.m_elementType, m_value.m_array.m_count,
                        m_value.m_array.m_elements);
      break;
    default:
      break;
  }
  // Back to empty, so that the destructor's Clear after an explicit one does not free the value
  // twice.
  m_type = KEL_DATA_EMPTY;
  m_value = Value();
}

// Ownership changes sides without a copy or a change of reference counts; what `other` receives is
// freed by its destructor.
void VariantData::Swap(VariantData& other) {
  std::swap(m_type, other.m_type);
  std::swap(m_value, other.m_value);
}

qvStringContainer* NewStringObject(const char* data, uint32 length) {
  auto* string = new (std::nothrow) qvStringContainer;
  if (!string) return nullptr;
  // The container is set up as empty first, so that both the set and a DeleteString after a
  // failure work on an initialised one.
  KEL_StringAlloc(string, nullptr, 0, 0);
  KEL_StringSetData(string, data, length);
  // A length other than the one asked for counts as a failed copy, and the container is then given
  // up whole.
  if (string->m_length != length) {
    DeleteString(string);
    return nullptr;
  }
  return string;
}

qvWStringContainer* NewWStringObject(const char16* data, uint32 length) {
  auto* string = new (std::nothrow) qvWStringContainer;
  if (!string) return nullptr;
  KEL_WStringAlloc(string, nullptr, 0, 0);
  KEL_WStringSetData(string, data, length);
  if (string->m_length != length) {
    DeleteWString(string);
    return nullptr;
  }
  return string;
}

// These are slot sizes: a bool takes 4 bytes like m_bool, and an ID, text or interface takes one
// pointer. Sized texts, string objects and nested arrays fall to 0.
uint32 ArrayElementSize(uint16 type) {
  switch (type) {
    case KEL_DATA_INT8:
    case KEL_DATA_UINT8:
    case KEL_DATA_CHAR:
      return 1;
    case KEL_DATA_INT16:
    case KEL_DATA_UINT16:
    case KEL_DATA_WCHAR:
      return 2;
    case KEL_DATA_INT64:
    case KEL_DATA_UINT64:
    case KEL_DATA_DOUBLE:
      return 8;
    case KEL_DATA_INT32:
    case KEL_DATA_UINT32:
    case KEL_DATA_FLOAT:
    case KEL_DATA_BOOL:
      return 4;
    case KEL_DATA_ID:
    case KEL_DATA_CHAR_TEXT:
    case KEL_DATA_WCHAR_TEXT:
    case KEL_DATA_INTERFACE:
    case KEL_DATA_INTERFACE_WITH_ID:
      return sizeof(void*);
    default:
      return 0;
  }
}

qvresult CopyArrayElements(uint16 type, uint32 count, const void* elements, void** out) {
  *out = nullptr;
  if (!elements || count == 0) return KEL_E_POINTER;
  const uint32 size = ArrayElementSize(type);
  if (size == 0) return KEL_E_INVALIDARG;
  // Keeps count * size within 32 bits. With 8-byte elements the limit is 0x1FFFFFFF; one more
  // would wrap the product to 0 and the loop would write past the block.
  if (count > 0xFFFFFFFFu / size) return KEL_E_OUTOFMEMORY;
  char* block = static_cast<char*>(KEL_Alloc(count * size));
  if (!block) return KEL_E_OUTOFMEMORY;
  const char* from = static_cast<const char*>(elements);
  for (uint32 i = 0; i < count; ++i) {
    if (!CopyElement(type, from + size_t(i) * size, block + size_t(i) * size)) {
      // Passes i, not count: just the elements before i were filled, and the rest of the block is
      // uninitialised.
      FreeArrayElements(type, i, block);
      return KEL_E_OUTOFMEMORY;
    }
  }
  *out = block;
  return KEL_OK;
}

void FreeArrayElements(uint16 type, uint32 count, void* elements) {
  if (!elements) return;
  const uint32 size = ArrayElementSize(type);
  char* block = static_cast<char*>(elements);
  for (uint32 i = 0; i < count; ++i) FreeElement(type, block + size_t(i) * size);
  KEL_Free(elements);
}

}  // namespace kelcore
