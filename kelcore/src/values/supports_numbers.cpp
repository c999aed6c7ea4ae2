// The supports primitives of one scalar each: PRBool, the integers, PRTime,
// char, float and double.
#include <math.h>
#include <prdtoa.h>
#include <string.h>

#include <new>
#include <string>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "kel/runtime.h"
#include "runtime/object_support.h"
#include "values/supports_primitives.h"
#include "runtime/boundary.h"

namespace kelcore {

namespace {

// Implements the single-value primitives as one template, SupportsNumber, whose arguments choose
// the interface, the stored type, the reported type code, the kind of reference counting and the
// way the value becomes text. ToString calls Texts::Text, which picks a TextOf overload, and each
// of those ends in CopyText. The result is a fresh KEL_Alloc block for the caller, or null, which
// ToString reports as KEL_E_OUTOFMEMORY. The exported constructors only name the alias to build.
char* CopyText(const char* text) {
  const uint32 length = uint32(strlen(text));
  auto* copy = static_cast<char*>(KEL_Alloc(length + 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

// Formats into a buffer of the given size, then copies.
template <uint32 kSize, class... Args>
char* Formatted(const char* format, Args... args) {
  // kSize must hold the longest text and its zero. The 8 used for 16-bit values does: -32768 takes
  // 7 bytes and 65535 takes 6.
  char buffer[kSize];
  KEL_snprintf(buffer, kSize, format, args...);
  return CopyText(buffer);
}

// "%f" in full: the runtime's formatter stops at 300 characters, and 1e300
// alone has 301 digits. PR_dtoa gives the digits rounded to 6 decimals; the
// text is those digits padded with zeros around the decimal point.
char* FormattedDouble(double value) {
  // Infinities and NaN have no digits to lay out, so the formatter writes them.
  if (!isfinite(value)) {
    char* text = KEL_smprintf("%f", value);
    if (!text) return nullptr;
    // The formatter's block has its own free function, so callers get a KEL_Alloc copy instead.
    char* copy = CopyText(text);
    KEL_smprintf_free(text);
    return copy;
  }
  // Enough for the largest double, with 309 digits before the point and 6 after it.
  char digits[512];
  int point = 0;
  int sign = 0;
  char* end = nullptr;
  // Mode 3 with 6 asks for digits up to the sixth decimal, without trailing zeros. point tells
  // where the decimal point falls among them: 1234.5 gives 12345 with point 4, and 0.05 gives 5
  // with point -1.
  if (PR_dtoa(value, 3, 6, &point, &sign, &end, digits, sizeof(digits)) != PR_SUCCESS) return nullptr;
  const int count = int(end - digits);
  // Positions outside the digits read as zero, which restores both the zeros dropped at the end
  // and those between the point and the first digit.
  auto digitAt = [&](int k) { return k >= 0 && k < count ? digits[k] : '0'; };
  try {
    std::string text = sign ? "-" : "";
    // Values below 1 have no digit before the point, so a 0 is put there.
    if (point <= 0) text += '0';
    // For 1e300 this writes the digit 1 and then 300 zeros.
    for (int k = 0; k < point; ++k) text += digitAt(k);
    text += '.';
    // Six places in each case: 0.05 runs k from -1 to 4 and gives 0.050000, while 1234.5 runs k
    // from 4 to 9 and gives 1234.500000.
    for (int k = point; k < point + 6; ++k) text += digitAt(k);
    return CopyText(text.c_str());
  } catch (...) {
    // std::string throws when memory runs out; the exception stops here and the caller sees null.
    ReportException("the text of a floating-point number");
    return nullptr;
  }
}

char* TextOf(bool value) { return CopyText(value ? "true" : "false"); }
char* TextOf(uint8 value) { return Formatted<8>("%u", unsigned(value)); }
char* TextOf(uint16 value) { return Formatted<8>("%u", unsigned(value)); }
// Variadic arguments are not converted to suit the format, so the cast must match %lu.
char* TextOf(uint32 value) { return Formatted<16>("%lu", static_cast<unsigned long>(value)); }
char* TextOf(uint64 value) { return Formatted<32>("%llu", static_cast<unsigned long long>(value)); }
char* TextOf(char value) {
  const char text[2] = {value, '\0'};
  // A zero character gives an empty text, not a failure.
  return CopyText(text);
}
char* TextOf(int16 value) { return Formatted<8>("%d", int(value)); }
char* TextOf(int32 value) { return Formatted<16>("%ld", static_cast<long>(value)); }
char* TextOf(int64 value) { return Formatted<32>("%lld", static_cast<long long>(value)); }
char* TextOf(float value) { return FormattedDouble(value); }
char* TextOf(double value) { return FormattedDouble(value); }

// PRTime shares int64 with PRInt64 but is written unsigned.
struct TimeValue {
  // A value of -1 is written as 18446744073709551615 here, but as -1 by SupportsPRInt64.
  static char* Text(int64 value) { return TextOf(static_cast<uint64>(value)); }
};
template <class T>
struct PlainValue {
  // Overload resolution picks the TextOf for T. The overloads must stay declared above this
  // template, because argument-dependent lookup finds none for built-in types.
  static char* Text(T value) { return TextOf(value); }
};

// Of the aliases below, SupportsPRBool alone sets kAtomic; the others count with plain increments
// and must not have references taken or dropped on two threads at once.
template <class Interface, class T, uint16 kType, bool kAtomic, class Texts = PlainValue<T>>
class SupportsNumber final : public Interface {
 public:
  KEL_METHOD_(uint32) AddRef() override {
    return kAtomic ? uint32(KEL_AtomicIncrement(&m_refCount)) : uint32(++m_refCount);
  }
  KEL_METHOD_(uint32) Release() override {
    // The decrement's own result is used, as a second read of m_refCount could see another
    // thread's change.
    const int32 count = kAtomic ? KEL_AtomicDecrement(&m_refCount) : --m_refCount;
    if (count == 0) {
      // Keeps an AddRef and Release pair during destruction from reaching zero and deleting the
      // object again.
      m_refCount = 1;
      delete this;
    }
    // Returns the local, since the object may be gone by now.
    return uint32(count);
  }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<Interface>(this), Iface<qvISupportsPrimitive>(this));
  }

  KEL_METHOD GetType(uint16* out) override {
    if (!out) return KEL_E_POINTER;
    *out = kType;
    return KEL_OK;
  }
  KEL_METHOD GetData(T* out) override {
    if (!out) return KEL_E_POINTER;
    *out = m_value;
    return KEL_OK;
  }
  KEL_METHOD SetData(T value) override {
    m_value = value;
    return KEL_OK;
  }
  KEL_METHOD ToString(char** out) override {
    if (!out) return KEL_E_POINTER;
    *out = Texts::Text(m_value);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }

 private:
  ~SupportsNumber() = default;

  // Starts at zero, so whoever creates the object must AddRef it before handing it out.
  int32 m_refCount = 0;
  // Value-initialised: 0 or false until the first SetData.
  T m_value = T();
};

using SupportsPRBool = SupportsNumber<qvISupportsPRBool, bool, KEL_SUPPORTS_PRBOOL, true>;
using SupportsPRUint8 = SupportsNumber<qvISupportsPRUint8, uint8, KEL_SUPPORTS_PRUINT8, false>;
using SupportsPRUint16 = SupportsNumber<qvISupportsPRUint16, uint16, KEL_SUPPORTS_PRUINT16, false>;
using SupportsPRUint32 = SupportsNumber<qvISupportsPRUint32, uint32, KEL_SUPPORTS_PRUINT32, false>;
using SupportsPRUint64 = SupportsNumber<qvISupportsPRUint64, uint64, KEL_SUPPORTS_PRUINT64, false>;
using SupportsPRTime = SupportsNumber<qvISupportsPRTime, int64, KEL_SUPPORTS_PRTIME, false, TimeValue>;
using SupportsChar = SupportsNumber<qvISupportsChar, char, KEL_SUPPORTS_CHAR, false>;
using SupportsPRInt16 = SupportsNumber<qvISupportsPRInt16, int16, KEL_SUPPORTS_PRINT16, false>;
using SupportsPRInt32 = SupportsNumber<qvISupportsPRInt32, int32, KEL_SUPPORTS_PRINT32, false>;
using SupportsPRInt64 = SupportsNumber<qvISupportsPRInt64, int64, KEL_SUPPORTS_PRINT64, false>;
using SupportsFloat = SupportsNumber<qvISupportsFloat, float, KEL_SUPPORTS_FLOAT, false>;
using SupportsDouble = SupportsNumber<qvISupportsDouble, double, KEL_SUPPORTS_DOUBLE, false>;

}  // namespace

qvresult __cdecl SupportsPRBoolConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRBool>(outer, iid, out);
}
qvresult __cdecl SupportsPRUint8Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRUint8>(outer, iid, out);
}
qvresult __cdecl SupportsPRUint16Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRUint16>(outer, iid, out);
}
qvresult __cdecl SupportsPRUint32Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRUint32>(outer, iid, out);
}
qvresult __cdecl SupportsPRUint64Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRUint64>(outer, iid, out);
}
qvresult __cdecl SupportsPRTimeConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRTime>(outer, iid, out);
}
qvresult __cdecl SupportsCharConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsChar>(outer, iid, out);
}
qvresult __cdecl SupportsPRInt16Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRInt16>(outer, iid, out);
}
qvresult __cdecl SupportsPRInt32Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRInt32>(outer, iid, out);
}
qvresult __cdecl SupportsPRInt64Constructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsPRInt64>(outer, iid, out);
}
qvresult __cdecl SupportsFloatConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsFloat>(outer, iid, out);
}
qvresult __cdecl SupportsDoubleConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<SupportsDouble>(outer, iid, out);
}

}  // namespace kelcore
