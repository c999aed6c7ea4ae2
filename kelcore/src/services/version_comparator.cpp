// qvVersionComparatorImpl: version texts compared part by part. A part is
// "<A><B><C><D>": a number, a tag up to the next digit, sign or "+", a
// second number and whatever follows; "*" is the highest number, and a tag
// starting with "+" means the next number's pre-release (1+ = 2pre).
#include "services/version_comparator.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "runtime/boundary.h"
#include "runtime/object_support.h"
#include "runtime/plain_refcount.h"

namespace kelcore {

namespace {

struct VersionPart {
  int32 a = 0;
  const char* b = nullptr;  // absent when null
  uint32 bLength = 0;
  int32 c = 0;
  const char* d = nullptr;  // absent when null
};

const char kPreTag[] = "pre";

int32 ParseNumber(const char* text, char** end) {
  long value = std::strtol(text, end, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32>(value);
}

// Parses the part at `text` (null: a missing part) and returns the rest, or
// null when no part follows.
char* ParsePart(char* text, VersionPart* part) {
  *part = VersionPart();
  if (!text) return nullptr;
  char* rest = std::strchr(text, '.');
  if (rest) {
    *rest++ = '\0';
    if (!*rest) rest = nullptr;
  }

  char* b;
  if (std::strcmp(text, "*") == 0) {
    part->a = INT_MAX;
    b = text + 1;
  } else {
    part->a = ParseNumber(text, &b);
  }
  if (!*b) return rest;

  if (*b == '+') {
    // The next number's pre-release; "*+" stays at the highest number.
    if (part->a < INT_MAX) ++part->a;
    part->b = kPreTag;
    part->bLength = sizeof(kPreTag) - 1;
    return rest;
  }
  part->b = b;
  char* number = std::strpbrk(b, "0123456789+-");
  if (!number) {
    part->bLength = static_cast<uint32>(std::strlen(b));
    return rest;
  }
  part->bLength = static_cast<uint32>(number - b);
  char* extra;
  part->c = ParseNumber(number, &extra);
  if (*extra) part->d = extra;
  return rest;
}

int32 CompareNumbers(int32 x, int32 y) { return x < y ? -1 : x > y ? 1 : 0; }

int32 CompareParts(const VersionPart& x, const VersionPart& y) {
  int32 r = CompareNumbers(x.a, y.a);
  if (r) return r;

  // A tag marks a pre-release, so a part without one comes after.
  if (!x.b || !y.b) {
    if (x.b || y.b) return x.b ? -1 : 1;
  } else {
    uint32 common = x.bLength < y.bLength ? x.bLength : y.bLength;
    r = std::memcmp(x.b, y.b, common);
    if (r) return r < 0 ? -1 : 1;
    r = CompareNumbers(static_cast<int32>(x.bLength), static_cast<int32>(y.bLength));
    if (r) return r;
  }

  r = CompareNumbers(x.c, y.c);
  if (r) return r;

  if (x.d && y.d) {
    r = std::strcmp(x.d, y.d);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  if (x.d || y.d) return x.d ? -1 : 1;
  return 0;
}

// A terminated KEL_Alloc copy of a container's text, or null.
char* CopyText(const qvStringContainer* text) {
  char* copy = static_cast<char*>(KEL_Alloc(text->m_length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text->m_data, text->m_length);
  copy[text->m_length] = '\0';
  return copy;
}

class VersionComparator final : public qvIVersionComparator {
  KEL_DECL_PLAIN_REFCOUNT(VersionComparator)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIVersionComparator>(this));
  }

  KEL_METHOD Compare(const qvStringContainer* a, const qvStringContainer* b, int32* out) override {
    if (!a || !b || !out) return KEL_E_POINTER;
    *out = 0;
    return Guarded([&] {
      char* x = CopyText(a);
      char* y = x ? CopyText(b) : nullptr;
      if (!y) {
        KEL_Free(x);
        return KEL_E_OUTOFMEMORY;
      }
      *out = CompareVersionTexts(x, y);
      KEL_Free(x);
      KEL_Free(y);
      return KEL_OK;
    });
  }

 private:
  ~VersionComparator() = default;
};

}  // namespace

int32 CompareVersionTexts(char* a, char* b) {
  int32 result = 0;
  do {
    VersionPart x, y;
    a = ParsePart(a, &x);
    b = ParsePart(b, &y);
    result = CompareParts(x, y);
  } while (result == 0 && (a || b));
  return result;
}

qvresult __cdecl VersionComparatorConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return ConstructComponent<VersionComparator>(outer, iid, out);
}

}  // namespace kelcore
