// The exports of ui.dll: names, type library, class objects and the
// creating functions of the classes.
#include <gtest/gtest.h>

#include "ui_library.h"

namespace {

class UiExports : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(m_ui.Module(), nullptr) << "ui.dll did not load: " << GetLastError(); }
  UiLibrary m_ui;
};

// Every class of the type library with its creating export.
struct ClassExport {
  const char* exportName;
  const CLSID* clsid;
};

const ClassExport kClassExports[] = {
    {"UICreateRepositoryDispatch", &CLSID_RepositoryDispatch},
    {"UICreateCategoryDispatch", &CLSID_CategoryDispatch},
    {"UICreateAlbumDispatch", &CLSID_AlbumDispatch},
    {"UICreatePictureDispatch", &CLSID_PictureDispatch},
    {"UICreateRepositoryView", &CLSID_RepositoryView},
    {"UICreateRepositoryNavigatorView", &CLSID_RepositoryNavigatorView},
    {"UICreateCategoryInfoView", &CLSID_CategoryInfoView},
    {"UICreateAlbumInfoView", &CLSID_AlbumInfoView},
    {"UICreatePictureInfoView", &CLSID_PictureInfoView},
    {"UICreateNode", &CLSID_NodeDispatch},
    {"UICreateNodeAccountInfo", &CLSID_NodeAccountInfoDispatch},
    {"UICreateNodeAccountCheckInfo", &CLSID_NodeAccountCheckInfoDispatch},
};

}  // namespace

TEST_F(UiExports, ExportsAreFoundByTheirPlainNames) {
  const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer",
                         "UILoadTypeLib", "UICreateRepositoryNavigatorTool"};
  for (const char* name : names) EXPECT_NE(m_ui.Get<FARPROC>(name), nullptr) << name;
  for (const ClassExport& c : kClassExports) EXPECT_NE(m_ui.Get<FARPROC>(c.exportName), nullptr) << c.exportName;
  const char* decorated[] = {"DllCanUnloadNow@0", "_DllCanUnloadNow@0", "DllGetClassObject@12",
                             "_UILoadTypeLib", "DllMain"};
  for (const char* name : decorated) EXPECT_EQ(m_ui.Get<FARPROC>(name), nullptr) << name;
}

TEST_F(UiExports, LoadTypeLibRefusesANullPointer) {
  auto load = m_ui.Get<UILoadTypeLibFn>("UILoadTypeLib");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load(nullptr), E_POINTER);
}

TEST_F(UiExports, LoadTypeLibLoadsTheLibraryOfTheDll) {
  auto load = m_ui.Get<UILoadTypeLibFn>("UILoadTypeLib");
  ITypeLib* typeLib = reinterpret_cast<ITypeLib*>(1);
  ASSERT_EQ(load(&typeLib), S_OK);
  ASSERT_NE(typeLib, nullptr);
  TLIBATTR* attr;
  ASSERT_EQ(typeLib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(GuidText(attr->guid), GuidText(LIBID_ui));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  typeLib->ReleaseTLibAttr(attr);
  EXPECT_EQ(typeLib->GetTypeInfoCount(), 64u);
  // The library declares the navigator tool, which the module never serves.
  ITypeInfo* info = nullptr;
  EXPECT_EQ(typeLib->GetTypeInfoOfGuid(CLSID_RepositoryNavigatorTool, &info), S_OK);
  if (info) info->Release();
  typeLib->Release();
}

TEST_F(UiExports, ClassObjectOfAClassNotInTheTableIsNotAvailable) {
  auto getClassObject = m_ui.Get<DllGetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);
  const CLSID* unknown[] = {&CLSID_RepositoryNavigatorTool, &IID_IRepositoryDispatch, &GUID_NULL};
  for (const CLSID* clsid : unknown) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(*clsid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE) << GuidText(*clsid).c_str();
    EXPECT_EQ(out, nullptr);
  }
  // No class is built into the library yet: none has a factory.
  for (const ClassExport& c : kClassExports) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(*c.clsid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE) << c.exportName;
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(UiExports, CreatingExportsCheckTheirPointerAndAnswerClassNotAvailable) {
  for (const ClassExport& c : kClassExports) {
    SCOPED_TRACE(c.exportName);
    auto create = m_ui.Get<UICreateFn>(c.exportName);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr), E_POINTER);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(create(&out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(UiExports, NavigatorToolIsNeverMadeAndItsPointerNeverTouched) {
  auto create = m_ui.Get<UICreateFn>("UICreateRepositoryNavigatorTool");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(nullptr), E_NOTIMPL);
  void* out = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(create(&out), E_NOTIMPL);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
}

TEST_F(UiExports, CanUnloadOnceNothingIsHeld) {
  auto canUnload = m_ui.Get<DllCanUnloadNowFn>("DllCanUnloadNow");
  auto getClassObject = m_ui.Get<DllGetClassObjectFn>("DllGetClassObject");
  auto load = m_ui.Get<UILoadTypeLibFn>("UILoadTypeLib");
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);

  // What the exports hand out or refuse leaves no lock behind.
  ITypeLib* typeLib = nullptr;
  ASSERT_EQ(load(&typeLib), S_OK);
  EXPECT_EQ(canUnload(), S_OK);  // the type library is oleaut32's object, not ours
  typeLib->Release();
  void* out = nullptr;
  EXPECT_EQ(getClassObject(CLSID_RepositoryView, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(m_ui.Get<UICreateFn>("UICreateNode")(&out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(canUnload(), S_OK);
}
