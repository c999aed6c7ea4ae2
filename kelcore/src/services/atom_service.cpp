/*
 * Adapts the UTF-16 atom interface to the UTF-8 atom table: both getters share one lookup that
 * differs in the table function passed to it, and the table does the storing and locking.
 */
#include "services/atom_service.h"

#include "services/atom_table.h"
#include "components/generic_constructor.h"
#include "runtime/object_support.h"
#include "strings/string_ops.h"
#include "conversions/utf_conversions.h"

namespace kelcore {
namespace {

class AtomService final : public qvIAtomService {
  KEL_DECL_ATOMIC_REFCOUNT(AtomService)

 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return QueryInterfaceOf(this, iid, out, Iface<qvIAtomService>(this));
  }
  KEL_METHOD GetAtom(const char16* text, qvIAtom** out) override {
    return Lookup(text, out, AtomFor);
  }
  KEL_METHOD GetPermanentAtom(const char16* text, qvIAtom** out) override {
    return Lookup(text, out, PermanentAtomFor);
  }

 private:
  ~AtomService() = default;

  // The reference that AtomFor takes passes to the caller. Both a failed conversion and a null
  // from `find` leave *out null, which is reported as out of memory; the temporary UTF-8 text is
  // released either way.
  static qvresult Lookup(const char16* text, qvIAtom** out, qvIAtom* (*find)(const char*)) {
    if (!out) return KEL_E_POINTER;
    *out = nullptr;
    if (!text) return KEL_E_INVALIDARG;
    qvStringContainer utf8;
    InitEmpty(utf8);
    if (AppendUtf16AsUtf8(utf8, text, MeasureUnits(text))) *out = find(utf8.m_data);
    ReleaseData(utf8);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }
};

}  // namespace

qvresult AtomServiceConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  return ConstructComponent<AtomService>(outer, iid, out);
}

}  // namespace kelcore
