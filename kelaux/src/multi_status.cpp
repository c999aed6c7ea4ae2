/*
 * Keeps an ordered list of child statuses, holding one reference to each, and raises its own
 * severity to that of the worst child. Additions end in Append, while SetChildren swaps in a whole
 * list at once. Children of another multi-status are read through GetChildren, so it need not be
 * of this class.
 */
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"
#include "status.h"

namespace {
const uint32 kReservedChildren = 10;

// The children of a GetChildren block, released with the block.
class ChildBlock {
 public:
  // Gives back the references GetChildren took for its caller, also when Append throws halfway
  // through the block.
  ~ChildBlock() {
    for (uint32 i = 0; i < m_count; ++i) {
      if (m_array[i]) m_array[i]->Release();
    }
    KEL_Free(m_array);
  }
  uint32 m_count = 0;
  IStatus** m_array = nullptr;
};
}  // namespace

MultiStatus::MultiStatus() : StatusMethods(KEL_STATUS_OK, KEL_OK) { m_children.reserve(kReservedChildren); }

MultiStatus::~MultiStatus() {
  for (IStatus* child : m_children) child->Release();
}

qvresult MultiStatus::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IMultiStatus>(this), KEL::Iface<IStatus>(this)});
}

qvresult MultiStatus::GetChildren(uint32* count, IStatus*** array) {
  if (!count || !array) return KEL_E_POINTER;
  *count = 0;
  *array = nullptr;
  if (m_children.empty()) return KEL_OK;
  uint32 n = static_cast<uint32>(m_children.size());
  auto* block = static_cast<IStatus**>(KEL_Alloc(n * sizeof(IStatus*)));
  if (!block) return KEL_E_OUTOFMEMORY;
  for (uint32 i = 0; i < n; ++i) {
    block[i] = m_children[i];
    block[i]->AddRef();
  }
  *count = n;
  *array = block;
  return KEL_OK;
}

qvresult MultiStatus::SetChildren(uint32 count, IStatus** array) {
  if (count > 0 && !array) return KEL_E_POINTER;
  try {
    // Starts from the severity already recorded, so a new list can raise it but not lower it: 3
    // with children of 0 and 4 gives 4, with children of 0 stays 3.
    int32 severity = m_record.m_severity;
    for (uint32 i = 0; i < count; ++i) {
      if (!array[i]) return KEL_E_INVALIDARG;
      int32 childSeverity = 0;
      KEL::CheckResult(array[i]->GetSeverity(&childSeverity));
      if (childSeverity > severity) severity = childSeverity;
    }
    std::vector<IStatus*> children(array, array + count);
    // New children are referenced before the old ones are released, so a child in both lists is
    // not destroyed in between.
    for (IStatus* child : children) child->AddRef();
    children.swap(m_children);
    for (IStatus* old : children) old->Release();
    m_record.m_severity = severity;
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

// push_back comes before AddRef, so a failed allocation leaves no stray reference.
void MultiStatus::Append(IStatus* status) {
  m_children.push_back(status);
  status->AddRef();
  int32 severity = 0;
  KEL::CheckResult(status->GetSeverity(&severity));
  if (severity > m_record.m_severity) m_record.m_severity = severity;
}

qvresult MultiStatus::AddChild(IStatus* status) {
  if (!status) return KEL_OK;
  try {
    Append(status);
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult MultiStatus::AddChildrenOf(IStatus* status) {
  if (!status) return KEL_OK;
  try {
    kelcore::InterfacePtr<IMultiStatus> multi;
    // A status without children of its own is no error here; nothing is added.
    if (KEL_FAILED(status->QueryInterface(IMultiStatus::kIID, multi.ReceiveVoid()))) return KEL_OK;
    ChildBlock children;
    KEL::CheckResult(multi->GetChildren(&children.m_count, &children.m_array));
    // The block is a separate copy of the list, so a multi-status can be given its own children:
    // Append may grow m_children during the loop.
    for (uint32 i = 0; i < children.m_count; ++i) {
      if (children.m_array[i]) Append(children.m_array[i]);
    }
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

qvresult MultiStatus::AddFlattened(IStatus* status) {
  if (!status) return KEL_OK;
  kelcore::InterfacePtr<IMultiStatus> multi;
  if (KEL_SUCCEEDED(status->QueryInterface(IMultiStatus::kIID, multi.ReceiveVoid()))) {
    return AddChildrenOf(status);
  }
  return AddChild(status);
}

qvresult __cdecl MultiStatusConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<MultiStatus>(outer, iid, out);
}
