// UILoadTypeLib and the creating exports of ui.dll.
#include <windows.h>
#include <oleauto.h>

#include <winkit/com_module.h>

#include "class_table.h"
#include "ui/exports.h"

namespace {

// What a class factory does without an outer object, for the class's
// default interface.
template <class I>
HRESULT CreateByTable(REFCLSID clsid, REFIID iid, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The search covers rows without creation too, so finding a row does not yet mean that the class
  // can be made.
  const winkit::ClassEntry* entry = ui::FindClassRow(clsid);
  // An unknown class and a row with no creation get the same answer, with the caller's pointer
  // already null.
  if (!entry || !entry->create) return CLASS_E_CLASSNOTAVAILABLE;
  return entry->create(nullptr, iid, reinterpret_cast<void**>(out));
}

}  // namespace

UI_API(HRESULT) UILoadTypeLib(ITypeLib** typeLib) {
  if (!typeLib) return E_POINTER;
  *typeLib = nullptr;
  wchar_t path[MAX_PATH];
  // The type library is read from the module's own file, so its path is needed first; a failure
  // here is returned unchanged.
  HRESULT hr = winkit::Module().ModulePath(path, MAX_PATH);
  if (FAILED(hr)) return hr;
  hr = LoadTypeLib(path, typeLib);
  // Keeps the rule that a failed call leaves a null pointer, whatever LoadTypeLib wrote.
  if (FAILED(hr)) *typeLib = nullptr;
  return hr;
}

UI_API(HRESULT) UICreateRepositoryDispatch(IRepositoryDispatch** out) {
  return CreateByTable(CLSID_RepositoryDispatch, IID_IRepositoryDispatch, out);
}

UI_API(HRESULT) UICreateCategoryDispatch(ICategoryDispatch** out) {
  return CreateByTable(CLSID_CategoryDispatch, IID_ICategoryDispatch, out);
}

UI_API(HRESULT) UICreateAlbumDispatch(IAlbumDispatch** out) {
  return CreateByTable(CLSID_AlbumDispatch, IID_IAlbumDispatch, out);
}

UI_API(HRESULT) UICreatePictureDispatch(IPictureDispatch** out) {
  return CreateByTable(CLSID_PictureDispatch, IID_IPictureDispatch, out);
}

// The table's row for this class is written without a creation function; with such a row the call
// gives CLASS_E_CLASSNOTAVAILABLE and a null pointer.
UI_API(HRESULT) UICreateRepositoryView(IRepositoryView** out) {
  return CreateByTable(CLSID_RepositoryView, IID_IRepositoryView, out);
}

UI_API(HRESULT) UICreateRepositoryNavigatorView(IRepositoryNavigatorView** out) {
  return CreateByTable(CLSID_RepositoryNavigatorView, IID_IRepositoryNavigatorView, out);
}

// The navigator tool has a type and a script but no class: never made.
UI_API(HRESULT) UICreateRepositoryNavigatorTool(IRepositoryNavigatorTool**) { return E_NOTIMPL; }

// The three info views also have rows without creation, so these exports answer as
// UICreateRepositoryView does.
UI_API(HRESULT) UICreateCategoryInfoView(ICategoryInfoView** out) {
  return CreateByTable(CLSID_CategoryInfoView, IID_ICategoryInfoView, out);
}

UI_API(HRESULT) UICreateAlbumInfoView(IAlbumInfoView** out) {
  return CreateByTable(CLSID_AlbumInfoView, IID_IAlbumInfoView, out);
}

UI_API(HRESULT) UICreatePictureInfoView(IPictureInfoView** out) {
  return CreateByTable(CLSID_PictureInfoView, IID_IPictureInfoView, out);
}

UI_API(HRESULT) UICreateNode(INodeDispatch** out) {
  return CreateByTable(CLSID_NodeDispatch, IID_INodeDispatch, out);
}

UI_API(HRESULT) UICreateNodeAccountInfo(INodeAccountInfoDispatch** out) {
  return CreateByTable(CLSID_NodeAccountInfoDispatch, IID_INodeAccountInfoDispatch, out);
}

UI_API(HRESULT) UICreateNodeAccountCheckInfo(INodeAccountCheckInfoDispatch** out) {
  return CreateByTable(CLSID_NodeAccountCheckInfoDispatch, IID_INodeAccountCheckInfoDispatch, out);
}
