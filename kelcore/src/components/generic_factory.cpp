/*
 * Serves one qvComponentInfo record to callers: CreateInstance hands requests to the record's
 * constructor, and the class-info methods read its fields or call its hooks. KEL_NewFactory
 * attaches the record through SetComponentInfo, while GenericFactoryConstructor makes a factory
 * with no record, a state the methods have to answer for themselves. The record is borrowed, not
 * copied, so it must outlive the factory, whose destructor still reads it.
 */
#include "components/generic_factory.h"

#include <cstring>
#include <new>

#include "components/generic_constructor.h"
#include "kel/memory.h"
#include "strings/string_ops.h"

namespace kelcore {

namespace {
// A KEL_Alloc copy of a text, or null for a null text.
qvresult CopyText(const char* text, char** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!text) return KEL_OK;
  *out = HeapCopy(text, kMeasure);
  return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
}
}  // namespace

// m_factoryDestructor runs before the cell is cleared. The cell holds an uncounted pointer to this
// object, so it must not stay set once the object is gone.
GenericFactory::~GenericFactory() {
  if (m_info) {
    if (m_info->m_factoryDestructor) m_info->m_factoryDestructor();
    if (m_info->m_classInfoCell) *m_info->m_classInfoCell = nullptr;
  }
}

qvresult GenericFactory::QueryInterface(const qvID& iid, void** out) {
  return QueryInterfaceOf(this, iid, out, Iface<qvIGenericFactory>(this),
                          IfaceAs<qvIGenericFactory>(qvIFactory::kIID, this), Iface<qvIClassInfo>(this));
}

qvresult GenericFactory::CreateInstance(qvIBase* outer, const qvID& iid, void** out) {
  if (!m_info || !m_info->m_constructor) return KEL_E_CLASS_NOT_REGISTERED;
  return m_info->m_constructor(outer, iid, out);
}

qvresult GenericFactory::LockFactory(bool) { return KEL_OK; }

// The old cell is cleared before the new one is filled; if the same record is passed twice, the
// reverse order would leave its cell null. A null info detaches the factory.
qvresult GenericFactory::SetComponentInfo(qvComponentInfo* info) {
  if (m_info && m_info->m_classInfoCell) *m_info->m_classInfoCell = nullptr;
  m_info = info;
  if (m_info && m_info->m_classInfoCell) *m_info->m_classInfoCell = static_cast<qvIClassInfo*>(this);
  return KEL_OK;
}

qvresult GenericFactory::GetComponentInfo(qvComponentInfo** out) {
  if (!out) return KEL_E_POINTER;
  *out = m_info;
  return KEL_OK;
}

qvresult GenericFactory::GetInterfaces(uint32* count, qvID*** array) {
  // The hook receives the caller's pointers as they came; the null check below guards only the
  // default answer, an empty list.
  if (m_info && m_info->m_getInterfaces) return m_info->m_getInterfaces(count, array);
  if (!count || !array) return KEL_E_POINTER;
  *count = 0;
  *array = nullptr;
  return KEL_OK;
}

qvresult GenericFactory::GetLanguageHelper(uint32 language, qvIBase** out) {
  if (m_info && m_info->m_getLanguageHelper) return m_info->m_getLanguageHelper(language, out);
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  return KEL_OK;
}

qvresult GenericFactory::GetContractID(char** out) {
  return CopyText(m_info ? m_info->m_contractId : nullptr, out);
}

qvresult GenericFactory::GetClassDescription(char** out) {
  return CopyText(m_info ? m_info->m_description : nullptr, out);
}

// The caller owns the KEL_Alloc copy. CopyClassId gives the same ID in the caller's own storage,
// without an allocation.
qvresult GenericFactory::GetClassID(qvID** out) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  if (!m_info) return KEL_E_NOT_INITIALIZED;
  auto* copy = static_cast<qvID*>(KEL_Alloc(sizeof(qvID)));
  if (!copy) return KEL_E_OUTOFMEMORY;
  *copy = m_info->m_cid;
  *out = copy;
  return KEL_OK;
}

qvresult GenericFactory::GetLanguage(uint32* out) {
  if (!out) return KEL_E_POINTER;
  *out = 1;
  return KEL_OK;
}

qvresult GenericFactory::GetFlags(uint32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_info ? m_info->m_flags : 0;
  return KEL_OK;
}

qvresult GenericFactory::CopyClassId(qvID* out) {
  if (!out) return KEL_E_POINTER;
  if (!m_info) return KEL_E_NOT_INITIALIZED;
  *out = m_info->m_cid;
  return KEL_OK;
}

qvresult GenericFactoryConstructor(qvIBase* outer, const qvID& iid, void** out) {
  if (!out) return KEL_E_POINTER;
  return ConstructComponent<GenericFactory>(outer, iid, out);
}

}  // namespace kelcore

KEL_API(qvresult) KEL_NewFactory(qvIGenericFactory** out, const qvComponentInfo* info) {
  if (!out) return KEL_E_POINTER;
  *out = nullptr;
  // The reference taken below passes to the caller. A null info is accepted and gives a factory
  // whose CreateInstance answers KEL_E_CLASS_NOT_REGISTERED.
  auto* factory = new (std::nothrow) kelcore::GenericFactory;
  if (!factory) return KEL_E_OUTOFMEMORY;
  factory->AddRef();
  // The record stays the module author's; the factory only writes its class-info cell.
  qvresult rv = factory->SetComponentInfo(const_cast<qvComponentInfo*>(info));
  if (KEL_FAILED(rv)) {
    factory->Release();
    return rv;
  }
  *out = factory;
  return KEL_OK;
}
