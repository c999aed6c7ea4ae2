// Stand-ins that record what the component manager tells them: an observer
// service, an observer and a module loader.
#pragma once

#include <string>
#include <vector>

#include "component_manager/test_components.h"

namespace testing_components {

// Counted like any object; never freed by the tests' references.
class Recorded {
 public:
  // Gives the new count, so the first AddRef of a fresh object answers 2. The recorders below
  // forward their AddRef and Release here.
  uint32 AddRefImpl() { return KEL_AtomicIncrement(&m_refs); }
  // Nothing is deleted at zero, so a recorder stays readable after the framework has released it.
  uint32 ReleaseImpl() { return KEL_AtomicDecrement(&m_refs); }

 private:
  // The 1 stands for the reference of whoever created the object; matched AddRef and Release calls
  // bring the count back to it.
  int32 m_refs = 1;
};

// Keeps the low byte of each unit, which is exact for ASCII: u"end" gives "end", but U+0141 would
// come out as "A". A null pointer gives an empty string.
inline std::string Narrow(const char16* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Takes the place of the real service and passes nothing on: a notice ends in `notices`. The
// members that add, remove or list observers answer KEL_E_NOTIMPL.
struct FakeObserverService final : qvIObserverService, Recorded {
  struct Notice {
    // No reference is taken, so the pointer serves for comparing identity and must not be called
    // through later.
    qvIBase* subject;
    std::string topic, data;
  };
  std::vector<Notice> notices;

  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIObserverService::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<qvIObserverService*>(this);
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return AddRefImpl(); }
  uint32 __stdcall Release() override { return ReleaseImpl(); }
  qvresult __stdcall AddObserver(qvIObserver*, const char*, bool) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall RemoveObserver(qvIObserver*, const char*) override { return KEL_E_NOTIMPL; }
  qvresult __stdcall NotifyObservers(qvIBase* subject, const char* topic, const char16* data) override {
    // Topic and text are copied, as the caller's buffers need not outlive the call. A null topic
    // is stored as "", because building a std::string from a null pointer is undefined.
    notices.push_back({subject, topic ? topic : "", Narrow(data)});
    return KEL_OK;
  }
  qvresult __stdcall EnumerateObservers(const char*, qvIEnumerator**) override { return KEL_E_NOTIMPL; }
};

// Keeps the topics in order of arrival; subject and data are dropped.
struct RecordingObserver final : qvIObserver, Recorded {
  std::vector<std::string> topics;

  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIObserver::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<qvIObserver*>(this);
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return AddRefImpl(); }
  uint32 __stdcall Release() override { return ReleaseImpl(); }
  qvresult __stdcall Observe(qvIBase*, const char* topic, const char16*) override {
    topics.push_back(topic ? topic : "");
    return KEL_OK;
  }
};

// A loader of its own component type: every factory it makes creates Counters.
struct RecordingLoader final : qvIModuleLoader, Recorded {
  // One text for each logged call, in order. OnRegister, AutoRegisterComponent and
  // AutoUnregisterComponent add none, so a test comparing the whole list does not see them.
  std::vector<std::string> calls;
  // A member rather than a local, since GetFactory passes its address to NewFactory. It has no
  // contract ID; the test gives one when it registers the class.
  qvComponentInfo info = CounterInfo({0x7E570020, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, nullptr);

  qvresult __stdcall QueryInterface(const qvID& iid, void** out) override {
    *out = nullptr;
    if (iid != qvIBase::kIID && iid != qvIModuleLoader::kIID) return KEL_E_NOINTERFACE;
    AddRef();
    *out = static_cast<qvIModuleLoader*>(this);
    return KEL_OK;
  }
  uint32 __stdcall AddRef() override { return AddRefImpl(); }
  uint32 __stdcall Release() override { return ReleaseImpl(); }
  // Makes a new factory at each request and logs it, for example "GetFactory anywhere
  // application/x-test-recorded". A second such line would show that the manager had not kept the
  // first factory. The class ID is neither checked nor logged.
  qvresult __stdcall GetFactory(const qvID&, const char* location, const char* type, qvIFactory** out) override {
    calls.push_back(std::string("GetFactory ") + location + " " + type);
    *out = NewFactory(&info);
    return *out ? KEL_OK : KEL_E_OUTOFMEMORY;
  }
  qvresult __stdcall Init(qvIComponentManager* compMgr, qvIBase*) override {
    // A missing manager gets a text of its own, so comparing the log also checks the argument.
    calls.push_back(compMgr ? "Init" : "Init without a manager");
    return KEL_OK;
  }
  qvresult __stdcall OnRegister(const qvID&, const char*, const char*, const char*, const char*, bool,
                                bool) override {
    return KEL_OK;
  }
  qvresult __stdcall AutoRegisterComponents(int32, qvIFile* directory) override {
    calls.push_back(directory ? "AutoRegisterComponents" : "AutoRegisterComponents without a folder");
    return KEL_OK;
  }
  // Succeeds but reports that the file was not registered, so this loader claims no file.
  qvresult __stdcall AutoRegisterComponent(int32, qvIFile*, bool* registered) override {
    *registered = false;
    return KEL_OK;
  }
  qvresult __stdcall AutoUnregisterComponent(int32, qvIFile*, bool* unregistered) override {
    *unregistered = false;
    return KEL_OK;
  }
  // Answering false says that this round registered nothing.
  qvresult __stdcall RegisterDeferredComponents(int32, bool* registered) override {
    calls.push_back("RegisterDeferredComponents");
    *registered = false;
    return KEL_OK;
  }
  qvresult __stdcall UnloadAll(int32 when) override {
    // The argument becomes part of the text, as in "UnloadAll 2", so a test can check which value
    // was passed.
    calls.push_back("UnloadAll " + std::to_string(when));
    return KEL_OK;
  }
};

}  // namespace testing_components
