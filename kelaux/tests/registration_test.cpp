// kelaux.dll registered from the program folder with the process's
// component manager, and its components created by contract ID and class ID.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "aux_components.h"
#include "kelhelpers/com_ptr.h"
#include "kelhelpers/components.h"
#include "kelhelpers/strings.h"

namespace {

std::wstring ProgramFolderFile(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

TEST(Registration, EveryComponentByContractAndClassId) {
  KEL::ComPtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  KEL::LocalWideString path(ProgramFolderFile(L"kelaux.dll").c_str());
  KEL::ComPtr<qvILocalFile> file = KEL::ComPtr<qvILocalFile>::Adopt(KEL::LocalFileFromPath(path.Get()));
  ASSERT_EQ(registrar->AutoRegister(file.Get()), KEL_OK);

  KEL::ComPtr<qvIComponentManager> manager;
  ASSERT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
  for (int row = 0; row < 12; ++row) {
    const AuxComponent& component = kAuxComponents[row];
    SCOPED_TRACE(component.m_description);
    bool registered = false;
    EXPECT_EQ(registrar->IsContractIDRegistered(component.m_contractId, &registered), KEL_OK);
    EXPECT_TRUE(registered);

    KEL::ComPtr<qvIBase> byContract, byCid;
    EXPECT_EQ(manager->CreateInstanceByContractID(component.m_contractId, nullptr, qvIBase::kIID,
                                                  byContract.ReceiveVoid()),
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

}  // namespace
