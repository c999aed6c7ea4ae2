// The module object: lock count, cached class factories, LockServer.
#include <gtest/gtest.h>

#include <winkit/class_factory.h>
#include <winkit/com_module.h>

#include "com_test_support.h"
#include "test_widget.h"
#include "winkit_test.h"

TEST(ComModule, ClassObjectOfAClassNotInTheTableIsNotAvailable) {
  // A non-null start value shows that the failing call itself clears the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(winkit::Module().GetClassObject(IID_ITestWidget, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(winkit::Module().GetClassObject(CLSID_TestWidget, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(winkit::Module().LockCount(), 0);
}

TEST(ComModule, FactoryIsCachedAndLocksTheModuleOnlyWhileHeldOutside) {
  // The counts below are absolute, so a lock left over from an earlier test has to stop this one
  // here.
  ASSERT_EQ(winkit::Module().LockCount(), 0);
  winkit::ComPtr<IClassFactory> first, second;
  ASSERT_EQ(winkit::Module().GetClassObject(CLSID_TestWidget, IID_IClassFactory, first.ReceiveVoid()), S_OK);
  EXPECT_EQ(winkit::Module().LockCount(), 1);
  EXPECT_EQ(winkit::Module().CanUnloadNow(), S_FALSE);
  ASSERT_EQ(winkit::Module().GetClassObject(CLSID_TestWidget, IID_IUnknown, second.ReceiveVoid()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(first.Get()), second.Get());  // the same cached factory
  // The factory adds one lock while it is held outside, not one for each reference: two pointers,
  // still a count of 1.
  EXPECT_EQ(winkit::Module().LockCount(), 1);

  void* wrong = reinterpret_cast<void*>(1);
  // The class exists but its factory has no IDispatch. This failed query must not leave a
  // reference behind, or the count could not fall to 0 below.
  EXPECT_EQ(winkit::Module().GetClassObject(CLSID_TestWidget, IID_IDispatch, &wrong), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);

  first.Reset();
  second.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 0);
  EXPECT_EQ(winkit::Module().CanUnloadNow(), S_OK);
}

TEST(ComModule, LockServerTakesAndDropsOneLock) {
  winkit::ComPtr<IClassFactory> factory;
  ASSERT_EQ(winkit::Module().GetClassObject(CLSID_TestSealed, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // One lock for the factory held here plus two from LockServer makes 3. Dropping the factory
  // takes away only its own.
  EXPECT_EQ(winkit::Module().LockCount(), 3);
  factory.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 2);  // still locked without any reference outside
  EXPECT_EQ(winkit::Module().CanUnloadNow(), S_FALSE);

  // The LockServer locks belong to the module, not to the pointer that took them, so a factory
  // fetched anew can drop them.
  ASSERT_EQ(winkit::Module().GetClassObject(CLSID_TestSealed, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 0);
  EXPECT_EQ(winkit::Module().CanUnloadNow(), S_OK);
}

TEST(ComModule, EveryLiveObjectHoldsALock) {
  winkit::ComPtr<IClassFactory> factory;
  ASSERT_EQ(winkit::Module().GetClassObject(CLSID_TestWidget, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  winkit::ComPtr<ITestWidget> a, b;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, a.ReceiveVoid()), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestWidget, b.ReceiveVoid()), S_OK);
  // The factory goes first, so the 2 that remains is made up of the two widgets alone.
  factory.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 2);
  EXPECT_EQ(g_widgetsAlive, 2);
  a.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 1);
  b.Reset();
  EXPECT_EQ(winkit::Module().LockCount(), 0);
  EXPECT_EQ(g_widgetsAlive, 0);
}

TEST(ComModule, ModulePathRefusesABufferItFills) {
  wchar_t path[MAX_PATH];
  ASSERT_EQ(winkit::Module().ModulePath(path, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(path), ModuleFileName());
  size_t length = ModuleFileName().size();
  // The length leaves out the terminating null, so a buffer of exactly that many characters can't
  // hold the whole path. The call must fail and leave an empty string rather than a cut one; one
  // character more is enough.
  EXPECT_EQ(winkit::Module().ModulePath(path, static_cast<DWORD>(length)), E_FAIL);
  EXPECT_EQ(path[0], 0);
  EXPECT_EQ(winkit::Module().ModulePath(path, static_cast<DWORD>(length + 1)), S_OK);
}
