// The exports of ui.dll that the main program binds: the type library and
// one creating function per class. Each answers E_POINTER for a null out
// pointer, otherwise clears it and hands out a new object with one
// reference, which the caller releases through the interface.
#pragma once

#include <windows.h>

#include "ui.h"  // the interfaces of the type library

#ifdef UI_BUILD
#define UI_API(type) extern "C" type __cdecl
#else
#define UI_API(type) extern "C" __declspec(dllimport) type __cdecl
#endif

// The type library of ui.dll, loaded from the library file.
UI_API(HRESULT) UILoadTypeLib(ITypeLib** typeLib);

UI_API(HRESULT) UICreateRepositoryDispatch(IRepositoryDispatch** out);
UI_API(HRESULT) UICreateCategoryDispatch(ICategoryDispatch** out);
UI_API(HRESULT) UICreateAlbumDispatch(IAlbumDispatch** out);
UI_API(HRESULT) UICreatePictureDispatch(IPictureDispatch** out);
UI_API(HRESULT) UICreateRepositoryView(IRepositoryView** out);
UI_API(HRESULT) UICreateRepositoryNavigatorView(IRepositoryNavigatorView** out);
// Always E_NOTIMPL; `out` is not touched.
UI_API(HRESULT) UICreateRepositoryNavigatorTool(IRepositoryNavigatorTool** out);
UI_API(HRESULT) UICreateCategoryInfoView(ICategoryInfoView** out);
UI_API(HRESULT) UICreateAlbumInfoView(IAlbumInfoView** out);
UI_API(HRESULT) UICreatePictureInfoView(IPictureInfoView** out);
UI_API(HRESULT) UICreateNode(INodeDispatch** out);
UI_API(HRESULT) UICreateNodeAccountInfo(INodeAccountInfoDispatch** out);
UI_API(HRESULT) UICreateNodeAccountCheckInfo(INodeAccountCheckInfoDispatch** out);
