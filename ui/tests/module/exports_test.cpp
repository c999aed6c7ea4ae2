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

// Every class of the type library with its creating export and, for the
// classes built so far, the default interface that export hands out.
struct ClassExport {
  const char* exportName;
  const CLSID* clsid;
  const IID* defaultInterface;  // null: not built yet
  bool aggregates = false;
  // Made only with the framework running (the node dispatch creates its node).
  bool needsFramework = false;
};

const ClassExport kClassExports[] = {
    {"UICreateRepositoryDispatch", &CLSID_RepositoryDispatch, &IID_IRepositoryDispatch},
    {"UICreateCategoryDispatch", &CLSID_CategoryDispatch, &IID_ICategoryDispatch},
    {"UICreateAlbumDispatch", &CLSID_AlbumDispatch, &IID_IAlbumDispatch},
    {"UICreatePictureDispatch", &CLSID_PictureDispatch, &IID_IPictureDispatch},
    {"UICreateRepositoryView", &CLSID_RepositoryView, nullptr},
    {"UICreateRepositoryNavigatorView", &CLSID_RepositoryNavigatorView, nullptr},
    {"UICreateCategoryInfoView", &CLSID_CategoryInfoView, nullptr},
    {"UICreateAlbumInfoView", &CLSID_AlbumInfoView, nullptr},
    {"UICreatePictureInfoView", &CLSID_PictureInfoView, nullptr},
    {"UICreateNode", &CLSID_NodeDispatch, &IID_INodeDispatch, true, true},
    {"UICreateNodeAccountInfo", &CLSID_NodeAccountInfoDispatch, &IID_INodeAccountInfoDispatch, true},
    {"UICreateNodeAccountCheckInfo", &CLSID_NodeAccountCheckInfoDispatch, &IID_INodeAccountCheckInfoDispatch, true},
};

// The object's default interface is the one the export handed out.
bool IsDefaultInterfaceOf(IUnknown* object, REFIID iid) {
  IUnknown* typed = nullptr;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&typed)))) return false;
  typed->Release();
  return typed == object;
}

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
  // A class whose code is not in the library yet has no factory.
  for (const ClassExport& c : kClassExports) {
    if (c.defaultInterface) continue;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(*c.clsid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE) << c.exportName;
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(UiExports, CreatingExportsCheckTheirPointerAndMakeTheBuiltClasses) {
  for (const ClassExport& c : kClassExports) {
    SCOPED_TRACE(c.exportName);
    auto create = m_ui.Get<UICreateFn>(c.exportName);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr), E_POINTER);
    void* out = reinterpret_cast<void*>(1);
    if (!c.defaultInterface) {
      EXPECT_EQ(create(&out), CLASS_E_CLASSNOTAVAILABLE);
      EXPECT_EQ(out, nullptr);
      continue;
    }
    if (c.needsFramework) {
      // Its last construction step fails, and the object is gone again.
      EXPECT_TRUE(FAILED(create(&out)));
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_EQ(create(&out), S_OK);
    ASSERT_NE(out, nullptr);
    IUnknown* object = static_cast<IUnknown*>(out);
    EXPECT_TRUE(IsDefaultInterfaceOf(object, *c.defaultInterface));
    EXPECT_EQ(object->Release(), 0u);
  }
}

// The repository and resource dispatch classes through their factories:
// served, aggregation refused with the out pointer cleared.
TEST_F(UiExports, FactoriesOfTheDispatchClassesRefuseAggregation) {
  auto getClassObject = m_ui.Get<DllGetClassObjectFn>("DllGetClassObject");
  for (const ClassExport& c : kClassExports) {
    if (!c.defaultInterface || c.aggregates) continue;
    SCOPED_TRACE(c.exportName);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(*c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, *c.defaultInterface, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_TRUE(IsDefaultInterfaceOf(object, IID_IDispatch));
    object->Release();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    factory->Release();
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
  EXPECT_TRUE(FAILED(m_ui.Get<UICreateFn>("UICreateNode")(&out)));
  EXPECT_EQ(canUnload(), S_OK);

  // A live object holds the library, and so does a pooled one it handed
  // out; back in its pool, the pooled one does not.
  ICategoryDispatch* category = nullptr;
  ASSERT_EQ(m_ui.Get<UICreateFn>("UICreateCategoryDispatch")(reinterpret_cast<void**>(&category)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  IDispatch* copy = nullptr;
  ASSERT_EQ(category->duplicate(&copy), S_OK);
  category->Release();
  EXPECT_EQ(canUnload(), S_FALSE);
  copy->Release();
  EXPECT_EQ(canUnload(), S_OK);
}

// Unloading empties the pools and removes the hidden window's class; the
// library loads and works again afterwards.
TEST(UiUnload, TheLibraryUnloadsAfterUseAndLoadsAgain) {
  for (int round = 0; round < 2; ++round) {
    HMODULE module = LoadLibraryW(L"ui.dll");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<UICreateFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "UICreateRepositoryDispatch")));
    auto createAlbum =
        reinterpret_cast<UICreateFn>(reinterpret_cast<void*>(GetProcAddress(module, "UICreateAlbumDispatch")));
    IRepositoryDispatch* repository = nullptr;
    ASSERT_EQ(create(reinterpret_cast<void**>(&repository)), S_OK);
    IAlbumDispatch* album = nullptr;
    ASSERT_EQ(createAlbum(reinterpret_cast<void**>(&album)), S_OK);
    IDispatch* pooled = nullptr;
    ASSERT_EQ(album->duplicate(&pooled), S_OK);
    pooled->Release();  // waits in its pool
    album->Release();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    ASSERT_TRUE(GetClassInfoExW(module, L"TovemoRepositoryMessageWindow", &windowClass));
    EXPECT_EQ(windowClass.style, 0u);
    EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(windowClass.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    repository->Release();
    auto canUnload =
        reinterpret_cast<DllCanUnloadNowFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    EXPECT_EQ(canUnload(), S_OK);
    ASSERT_TRUE(FreeLibrary(module));
    ASSERT_EQ(GetModuleHandleW(L"ui.dll"), nullptr);
    EXPECT_FALSE(GetClassInfoExW(module, L"TovemoRepositoryMessageWindow", &windowClass));
  }
}
