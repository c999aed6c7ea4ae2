/*
 * Implements the operations the status classes share, written once as a template that reads and
 * writes a single StatusRecord. Status and ErrorStatus add their interface lookup, and the
 * constructor functions pick the starting severity and code. Each setter changes one field only,
 * so a caller who changes the code must adjust severity and message itself.
 */
#include "status.h"

#include "kelhelpers/component_table.h"
#include "kelhelpers/interfaces.h"

template <class Interface>
qvresult StatusMethods<Interface>::GetSeverity(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_record.m_severity;
  return KEL_OK;
}

template <class Interface>
qvresult StatusMethods<Interface>::SetSeverity(int32 severity) {
  m_record.m_severity = severity;
  return KEL_OK;
}

template <class Interface>
qvresult StatusMethods<Interface>::GetCode(qvresult* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_record.m_code;
  return KEL_OK;
}

template <class Interface>
qvresult StatusMethods<Interface>::SetCode(qvresult code) {
  m_record.m_code = code;
  return KEL_OK;
}

template <class Interface>
qvresult StatusMethods<Interface>::GetMessage(qvStringContainer* out) {
  if (!out) return KEL_E_POINTER;
  try {
    KEL::LocalString copy;
    // With a local copy made first, a failure to read the record's message throws before `out` is
    // touched.
    KEL::CheckResult(KEL_StringCopy(copy.Ptr(), &m_record.m_message.Get()));
    KEL::CheckResult(KEL_StringCopy(out, copy.Ptr()));
    return KEL_OK;
  } catch (...) {
    return KEL::ResultFromException();
  }
}

template <class Interface>
qvresult StatusMethods<Interface>::SetMessage(const qvStringContainer* message) {
  if (!message) return KEL_E_POINTER;
  if (message == &m_record.m_message.Get()) return KEL_OK;
  return KEL_StringCopy(m_record.m_message.Ptr(), message);
}

template <class Interface>
qvresult StatusMethods<Interface>::IsSuccess(int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = m_record.m_severity == KEL_STATUS_OK;
  return KEL_OK;
}

// A bit test, where IsSuccess compares the whole value: severity 4 matches mask 6 but not mask 3,
// and mask 0 matches nothing.
template <class Interface>
qvresult StatusMethods<Interface>::HasSeverity(int32 mask, int32* out) {
  if (!out) return KEL_E_POINTER;
  *out = (mask & m_record.m_severity) != 0;
  return KEL_OK;
}

// The template bodies are in a source file, so classes defined elsewhere can link only against the
// interfaces instantiated here.
template class StatusMethods<IStatus>;
template class StatusMethods<IMultiStatus>;

qvresult Status::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IStatus>(this)});
}

qvresult ErrorStatus::QueryInterface(const qvID& iid, void** out) {
  // The status class ID doubles as an interface ID in this lookup and yields the IErrorStatusInit
  // pointer.
  static constexpr qvID kStatusCid = KEL_STATUS_CID;
  return KEL::QueryInterfaceIn(iid, out,
                               {KEL::Iface<IStatus>(this), KEL::Iface<IErrorStatusInit>(this),
                                KEL::IfaceAs<IErrorStatusInit>(kStatusCid, this)});
}

qvresult __cdecl StatusConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<Status>(outer, iid, out, KEL_STATUS_OK, KEL_OK);
}

qvresult __cdecl CancelStatusConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<Status>(outer, iid, out, KEL_STATUS_CANCEL, KEL_E_CANCELLED);
}

qvresult __cdecl ErrorStatusConstructor(qvIBase* outer, const qvID& iid, void** out) {
  return KEL::ConstructComponent<ErrorStatus>(outer, iid, out);
}
