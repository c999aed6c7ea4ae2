// The module entry, the component table and the constructors' protocol,
// through kelaux.dll's KEL_Module.
#include <string>

#include "aux_components.h"
#include "kelaux/status.h"
#include "module_support.h"

namespace {

using ModuleEntry = AuxModuleTest;

TEST_F(ModuleEntry, RegistersEveryRowOfTheTableInOrder) {
  // The manager is shared by the whole suite, so records left by an earlier registration have to
  // go first.
  s_manager->m_locations.clear();
  // An invented address is enough, because the manager just stores the pointer and the test
  // compares it.
  auto* location = reinterpret_cast<qvIFile*>(0x1234);
  ASSERT_EQ(s_module->RegisterSelf(s_manager, location, "rel:kelaux.dll", "application/x-module"), KEL_OK);
  size_t next = 0;
  for (int row = 0; row < 12; ++row) {
    const AuxComponent& expected = kAuxComponents[row];
    // Fatal on purpose: with fewer than twelve records the next line would index past the end of
    // the vector.
    ASSERT_LT(next, s_manager->m_locations.size()) << expected.m_description;
    const Registration& got = s_manager->m_locations[next++];
    EXPECT_EQ(got.m_className, expected.m_description);
    EXPECT_TRUE(got.m_cid == expected.m_cid) << expected.m_description;
    EXPECT_EQ(got.m_contractId, expected.m_contractId);
    EXPECT_EQ(got.m_file, location);
    EXPECT_EQ(got.m_location, "rel:kelaux.dll");
    EXPECT_EQ(got.m_type, "application/x-module");
  }
  // The loop leaves next at 12, so this catches a surplus thirteenth registration.
  EXPECT_EQ(next, s_manager->m_locations.size());
}

TEST_F(ModuleEntry, InitialisesThroughTheRegistrarWithoutEagerFactories) {
  const qvID cid = KEL_VERSION_CID;
  kelcore::InterfacePtr<qvIFactory> factory;
  ASSERT_EQ(s_module->GetClassObject(s_manager, cid, qvIFactory::kIID, factory.ReceiveVoid()), KEL_OK);
  // The counter runs from the manager's creation and includes the KEL_Module call and earlier
  // tests, hence a lower bound and not an exact number.
  EXPECT_GE(s_manager->m_registrarQueries, 1);
  EXPECT_TRUE(s_manager->m_factories.empty());
  EXPECT_EQ(s_manager->m_refs, 1u);  // every reference to the manager was dropped
}

TEST_F(ModuleEntry, UnknownClassIsNotRegistered) {
  const qvID unknown = {0x5A1E0201, 0, 0, {0}};
  // A non-null start value, so the null found afterwards must have been written by the call.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(s_module->GetClassObject(s_manager, unknown, qvIFactory::kIID, &out), KEL_E_CLASS_NOT_REGISTERED);
  EXPECT_EQ(out, nullptr);
}

// Reads the export table from memory. The handle of a loaded module is its base address, so the
// relative addresses in the headers are simply added to it.
TEST(ModuleLibrary, ExportsOnlyKelModule) {
  HMODULE library = LoadLibraryW(L"kelaux.dll");
  ASSERT_NE(library, nullptr);
  auto* base = reinterpret_cast<const BYTE*>(library);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  // Must stop the test on failure, since names[0] is read below.
  ASSERT_EQ(exports->NumberOfNames, 1u);
  auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  EXPECT_STREQ(reinterpret_cast<const char*>(base + names[0]), "KEL_Module");
  // Balances this test's own LoadLibraryW; a load made by a fixture keeps its separate count.
  FreeLibrary(library);
}

// Joins the module fixture with a row index into kAuxComponents as the parameter.
class EveryComponent : public AuxModuleTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryComponent, FollowsTheConstructorProtocol) {
  const AuxComponent& component = kAuxComponents[GetParam()];
  SCOPED_TRACE(component.m_description);

  kelcore::InterfacePtr<qvIBase> object;
  ASSERT_EQ(CreateRaw(component.m_cid, nullptr, qvIBase::kIID, object.ReceiveVoid()), KEL_OK);
  ASSERT_TRUE(object);

  // An outer object is refused; the class that aggregates refuses it with
  // any interface but the inner base interface.
  const qvID& withOuter = AuxComponentAggregates(GetParam()) ? qvIInputStream::kIID : qvIBase::kIID;
  void* out = reinterpret_cast<void*>(1);
  // The object made above serves as the outer one, so the refusal is tested with a live object.
  EXPECT_EQ(CreateRaw(component.m_cid, object.Get(), withOuter, &out), KEL_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);

  const qvID unknown = {0x5A1E0202, 0, 0, {0}};
  // Set again because the refused call above has nulled it.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateRaw(component.m_cid, nullptr, unknown, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(CreateRaw(component.m_cid, nullptr, qvIBase::kIID, nullptr), KEL_E_POINTER);
  // The base interface is the object's identity.
  kelcore::InterfacePtr<qvIBase> again;
  ASSERT_EQ(object->QueryInterface(qvIBase::kIID, again.ReceiveVoid()), KEL_OK);
  // By the COM identity rule, asking for the base interface must give the same pointer each time,
  // so comparing pointers compares objects.
  EXPECT_EQ(again.Get(), object.Get());
}

// Range leaves out its end, so this gives rows 0 to 11, the whole table.
INSTANTIATE_TEST_SUITE_P(Table, EveryComponent, ::testing::Range(0, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The description becomes part of the test name, so it has to be unique
                           // and made of letters, digits or underscores.
                           return std::string(kAuxComponents[info.param].m_description);
                         });

}  // namespace
