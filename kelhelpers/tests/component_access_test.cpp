// The component-manager shortcuts: with a given manager the call and its
// failure pass through; without one the process's manager is used.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/boundary.h"
#include "kelhelpers/components.h"
#include "kelhelpers/interfaces.h"

namespace {

// The first field of the interface id differs from that of kGadgetCid, so a shortcut that mixed up
// the class id and the interface id would not get a gadget from QueryInterface.
struct IGadget : qvIBase {
  KEL_INTERFACE_ID(0x5A1E0401, 0x0000, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
};

// Counts references but frees nothing at zero, so a gadget can be a local variable or a member of
// the managers below. The count starts at 1 for that owner; after balanced use it must stand at 1
// again.
class Gadget final : public IGadget {
 public:
  // QueryInterfaceIn adds a reference for the caller when it grants the interface, so a successful
  // call has to be matched by a Release.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IGadget>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
  int32 m_refs = 1;
};

const qvID kGadgetCid = {0x5A1E0402, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

// Answers both manager views and records the last request.
class RecordingManager final : public qvIComponentManager, public qvIServiceManager {
 public:
  // Both views are listed because a shortcut may be handed this object as one interface and ask it
  // for the other.
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIComponentManager>(this),
                                            KEL::Iface<qvIServiceManager>(this)});
  }
  // A plain counter is enough here, as the tests use this manager from one thread. Like Gadget it
  // frees nothing at zero, which lets it live on the stack.
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  // The entry points that the shortcuts under test are not expected to use answer KEL_E_NOTIMPL,
  // so a call that took the wrong route would show up as that failure.
  KEL_METHOD GetClassObject(const qvID&, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  KEL_METHOD GetClassObjectByContractID(const char*, const qvID&, void**) override { return KEL_E_NOTIMPL; }
  // Notes the arguments before answering, so they can be checked even when m_failure makes the
  // call fail. The outer object is recorded and not refused, which lets the test see that it was
  // passed on.
  KEL_METHOD CreateInstance(const qvID& cid, qvIBase* outer, const qvID& iid, void** out) override {
    m_call = "CreateInstance";
    m_cid = cid;
    m_outer = outer;
    return Answer(iid, out);
  }
  KEL_METHOD CreateInstanceByContractID(const char*, qvIBase*, const qvID&, void**) override {
    return KEL_E_NOTIMPL;
  }
  // Leaves m_outer alone, since a service request has no outer object; the value of an earlier
  // CreateInstance stays there.
  KEL_METHOD GetService(const qvID& cid, const qvID& iid, void** out) override {
    m_call = "GetService";
    m_cid = cid;
    return Answer(iid, out);
  }
  KEL_METHOD GetServiceByContractID(const char* contractId, const qvID& iid, void** out) override {
    // Joins the method name and the contract id, so one comparison checks both: "@test/gadget;1"
    // gives "GetServiceByContractID @test/gadget;1".
    m_call = std::string("GetServiceByContractID ") + contractId;
    return Answer(iid, out);
  }
  KEL_METHOD IsServiceInstantiated(const qvID&, const qvID&, bool*) override { return KEL_E_NOTIMPL; }
  KEL_METHOD IsServiceInstantiatedByContractID(const char*, const qvID&, bool*) override {
    return KEL_E_NOTIMPL;
  }

  // The shared end of the answering calls. A nonzero m_failure is returned before `out` is
  // touched; otherwise the one member gadget is asked for `iid`, so a caller can recognise the
  // answer by its address.
  qvresult Answer(const qvID& iid, void** out) {
    if (m_failure) return m_failure;
    return m_gadget.QueryInterface(iid, out);
  }

  uint32 m_refs = 1;
  // Set by a test to make the following requests fail with that code.
  qvresult m_failure = KEL_OK;
  std::string m_call;
  qvID m_cid = {};
  qvIBase* m_outer = nullptr;
  // Lives inside the manager, so references to it must be gone before the manager leaves scope.
  Gadget m_gadget;
};

TEST(ComponentShortcuts, UseTheGivenManager) {
  RecordingManager manager;
  Gadget outer;
  kelcore::InterfacePtr<IGadget> gadget;
  // The interface id is passed by hand here because ReceiveVoid gives an untyped slot.
  KEL::CreateByCid(kGadgetCid, &outer, &manager, IGadget::kIID, gadget.ReceiveVoid());
  EXPECT_EQ(manager.m_call, "CreateInstance");
  EXPECT_TRUE(manager.m_cid == kGadgetCid);
  // The outer pointer must arrive unchanged; nothing in the shortcut may replace or drop it.
  EXPECT_EQ(manager.m_outer, &outer);
  EXPECT_EQ(gadget.Get(), &manager.m_gadget);

  KEL::ServiceByCid(kGadgetCid, &manager, IGadget::kIID, gadget.ReceiveVoid());
  EXPECT_EQ(manager.m_call, "GetService");
  KEL::ServiceByContract("@test/gadget;1", &manager, IGadget::kIID, gadget.ReceiveVoid());
  EXPECT_EQ(manager.m_call, "GetServiceByContractID @test/gadget;1");
  EXPECT_EQ(gadget.Get(), &manager.m_gadget);
  gadget.Reset();
  // Three calls each added a reference through the same pointer. The count can be back at 1 only
  // if receiving into the pointer released the earlier reference and Reset released the last one.
  EXPECT_EQ(manager.m_gadget.m_refs, 1);
  EXPECT_EQ(manager.m_refs, 1u);  // a given manager is not kept
}

// The shortcuts report failure by throwing, so Guarded turns the exception back into a code that
// can be compared with the manager's.
TEST(ComponentShortcuts, ThrowTheManagersFailure) {
  RecordingManager manager;
  manager.m_failure = KEL_E_CLASS_NOT_REGISTERED;
  void* out = nullptr;
  EXPECT_EQ(KEL::Guarded([&] { KEL::CreateByCid(kGadgetCid, nullptr, &manager, IGadget::kIID, &out); }),
            KEL_E_CLASS_NOT_REGISTERED);
  // The code is changed between the calls, so the expected value must come from the manager and
  // cannot be one fixed in the shortcut.
  manager.m_failure = KEL_E_SERVICE_NOT_AVAILABLE;
  EXPECT_EQ(KEL::Guarded([&] { KEL::ServiceByCid(kGadgetCid, &manager, IGadget::kIID, &out); }),
            KEL_E_SERVICE_NOT_AVAILABLE);
  EXPECT_EQ(KEL::Guarded([&] { KEL::ServiceByContract("@test/none;1", &manager, IGadget::kIID, &out); }),
            KEL_E_SERVICE_NOT_AVAILABLE);
}

// A factory for Gadget, registered with the process's manager.
class GadgetFactory final : public qvIFactory {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<qvIFactory>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return KEL_AtomicIncrement(&m_refs); }
  KEL_METHOD_(uint32) Release() override { return KEL_AtomicDecrement(&m_refs); }
  // Hands out the same gadget for each request instead of a new object. That makes the address
  // show which factory answered, but it also means the test cannot tell a created instance from a
  // service.
  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) override {
    if (outer) return KEL_E_NOAGGREGATION;
    return m_gadget.QueryInterface(iid, out);
  }
  KEL_METHOD LockFactory(bool) override { return KEL_OK; }
  // Starts at 1 for the static variable itself, so releases by the manager do not take it below
  // its owner's reference as long as they are balanced.
  int32 m_refs = 1;
  Gadget m_gadget;
};

TEST(ComponentShortcuts, WithoutAManagerUseTheProcesssOne) {
  // Lives as long as the process's manager may hold it.
  static GadgetFactory factory;
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  // Binds both the class id and the contract id to the factory. The lookups below depend on it, by
  // class id and by contract, so it has to succeed before they run.
  ASSERT_EQ(registrar->RegisterFactory(kGadgetCid, "Gadget", "@test/gadget;1", &factory), KEL_OK);

  kelcore::InterfacePtr<IGadget> gadget;
  // This form takes neither a manager nor an interface id; the typed slot from Receive stands in
  // for the untyped one used above.
  KEL::CreateByCid(kGadgetCid, gadget.Receive());
  EXPECT_EQ(gadget.Get(), &factory.m_gadget);
  KEL::ServiceByCid(kGadgetCid, gadget.Receive());
  EXPECT_EQ(gadget.Get(), &factory.m_gadget);
  KEL::ServiceByContract("@test/gadget;1", gadget.Receive());
  EXPECT_EQ(gadget.Get(), &factory.m_gadget);

  // Differs from kGadgetCid in its first field and is not registered here, so the process's
  // manager has no factory to ask.
  const qvID unknown = {0x5A1E0403, 0, 0, {0}};
  EXPECT_EQ(KEL::Guarded([&] { KEL::CreateByCid(unknown, gadget.Receive()); }), KEL_E_CLASS_NOT_REGISTERED);
}

}  // namespace
