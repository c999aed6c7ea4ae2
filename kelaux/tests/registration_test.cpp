// kelaux.dll registered from the program folder the way the main program
// does it: KEL_Init, the folder "CurProcD" of the directory service, the
// registrar; then its components created by contract ID and class ID.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "aux_components.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"

namespace {

TEST(Registration, EveryComponentByContractAndClassId) {
  qvIServiceManager* services = nullptr;
  ASSERT_EQ(KEL_Init(&services, nullptr, nullptr, nullptr, 0), KEL_OK);
  {
    kelcore::InterfacePtr<qvIProperties> directory;
    ASSERT_EQ(services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                               directory.ReceiveVoid()),
              KEL_OK);
    kelcore::InterfacePtr<qvIFile> file;
    ASSERT_EQ(directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid()), KEL_OK);
    KEL::LocalString name("kelaux.dll");
    ASSERT_EQ(file->AppendNative(&name.Get()), KEL_OK);
    kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
    ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
    ASSERT_EQ(registrar->AutoRegister(file.Get()), KEL_OK);

    kelcore::InterfacePtr<qvIComponentManager> manager;
    ASSERT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
    for (int row = 0; row < 12; ++row) {
      const AuxComponent& component = kAuxComponents[row];
      SCOPED_TRACE(component.m_description);
      bool registered = false;
      EXPECT_EQ(registrar->IsContractIDRegistered(component.m_contractId, &registered), KEL_OK);
      EXPECT_TRUE(registered);

      kelcore::InterfacePtr<qvIBase> byContract, byCid;
      EXPECT_EQ(
          manager->CreateInstanceByContractID(component.m_contractId, nullptr, qvIBase::kIID, byContract.ReceiveVoid()),
          KEL_OK);
      EXPECT_TRUE(byContract);
      EXPECT_EQ(manager->CreateInstance(component.m_cid, nullptr, qvIBase::kIID, byCid.ReceiveVoid()), KEL_OK);
      EXPECT_TRUE(byCid);
      EXPECT_NE(byContract.Get(), byCid.Get());

      // An outer object is refused, by the aggregating class for any interface
      // but its inner base interface.
      const qvID& withOuter = AuxComponentAggregates(row) ? qvIInputStream::kIID : qvIBase::kIID;
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(static_cast<uint32>(
                    manager->CreateInstanceByContractID(component.m_contractId, byCid.Get(), withOuter, &out)),
                0x80040110u);
      EXPECT_EQ(out, nullptr);
  }
  }
  EXPECT_EQ(KEL_Shutdown(services), KEL_OK);
}

}  // namespace
