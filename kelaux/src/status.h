// Status objects and their constructors.
#pragma once

#include <vector>

#include "kelaux/status.h"
#include "kelhelpers/ref_count.h"
#include "kelhelpers/strings.h"

// The three values every status holds.
struct StatusRecord {
  StatusRecord(int32 severity, qvresult code) : m_severity(severity), m_code(code) {}
  virtual ~StatusRecord() = default;
  // Read in two ways: IsSuccess compares the whole value with KEL_STATUS_OK, while HasSeverity
  // tests single bits.
  int32 m_severity;
  qvresult m_code;
  KEL::LocalString m_message;
};

// The IStatus operations over a StatusRecord, for every status class.
template <class Interface>
class StatusMethods : public Interface {
 public:
  KEL_METHOD GetSeverity(int32* out) override;
  KEL_METHOD SetSeverity(int32 severity) override;
  KEL_METHOD GetCode(qvresult* out) override;
  KEL_METHOD SetCode(qvresult code) override;
  KEL_METHOD GetMessage(qvStringContainer* out) override;
  KEL_METHOD SetMessage(const qvStringContainer* message) override;
  KEL_METHOD IsSuccess(int32* out) override;
  KEL_METHOD HasSeverity(int32 mask, int32* out) override;

 protected:
  StatusMethods(int32 severity, qvresult code) : m_record(severity, code) {}
  StatusRecord m_record;
};

// Status, OKStatus and CancelStatus.
class Status final : public StatusMethods<IStatus> {
  KEL_COMPONENT_REFCOUNT(Status)

 public:
  Status(int32 severity, qvresult code) : StatusMethods(severity, code) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

 private:
  // Private, so outside code can neither delete a Status nor place one on the stack; its life ends
  // through the reference count.
  ~Status() = default;
};

// Two base interfaces bring two SetCode slots. The one override below fills both, so a code set
// through either pointer lands in the same record.
class ErrorStatus final : public StatusMethods<IStatus>, public IErrorStatusInit {
  KEL_COMPONENT_REFCOUNT(ErrorStatus)

 public:
  // Reads as a general failure until a code is set. SetCode leaves the severity alone, so it stays
  // KEL_STATUS_ERROR until SetSeverity is called.
  ErrorStatus() : StatusMethods(KEL_STATUS_ERROR, KEL_E_FAIL) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  // Both IStatus and IErrorStatusInit.
  KEL_METHOD SetCode(qvresult code) override { return StatusMethods::SetCode(code); }

 private:
  ~ErrorStatus() = default;
};

// Gets the shared operations through IMultiStatus, which must therefore declare all eight of them
// as virtual for the overrides to compile.
class MultiStatus final : public StatusMethods<IMultiStatus> {
  KEL_COMPONENT_REFCOUNT(MultiStatus)

 public:
  MultiStatus();
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD GetChildren(uint32* count, IStatus*** array) override;
  KEL_METHOD SetChildren(uint32 count, IStatus** array) override;
  KEL_METHOD AddChild(IStatus* status) override;
  KEL_METHOD AddChildrenOf(IStatus* status) override;
  KEL_METHOD AddFlattened(IStatus* status) override;

 private:
  ~MultiStatus();
  void Append(IStatus* status);  // AddRef'd, then the severity is raised

  // Plain pointers: the vector counts no references, so the one Append takes must be given back
  // wherever an entry is dropped.
  std::vector<IStatus*> m_children;
};

qvresult __cdecl StatusConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl CancelStatusConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl ErrorStatusConstructor(qvIBase* outer, const qvID& iid, void** out);
qvresult __cdecl MultiStatusConstructor(qvIBase* outer, const qvID& iid, void** out);
