/*
 * Ties each class ID of the library to its registry script resource and to the function that makes
 * its objects. ClassTable and ClassCount together give the whole array for walking, while
 * FindClassRow looks up a single row by class ID. The array itself is handed out, not a copy, so a
 * write through ClassTable's pointer changes what FindClassRow later returns. The view classes are
 * written with a null creation entry, which a caller must test before calling it.
 */
#include "class_table.h"

#include <olectl.h>

#include <winkit/create_instance.h>

#include "album_dispatch.h"
#include "category_dispatch.h"
#include "node_account_check_info_dispatch.h"
#include "node_account_info_dispatch.h"
#include "node_dispatch.h"
#include "picture_dispatch.h"
#include "repository_dispatch.h"
#include "resource_ids.h"
#include "ui.h"

namespace ui {

namespace {

// Miscellaneous-status flags of the RepositoryView control.
constexpr DWORD kRepositoryViewOleMisc = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE |
                                         OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
                                         OLEMISC_SETCLIENTSITEFIRST;
// The flags add up as 1 + 16 + 128 + 256 + 131072 = 131473. The RepositoryView row repeats this
// number as text, which the compiler cannot compare, so change both together.
static_assert(kRepositoryViewOleMisc == 131473, "the registered OLEMISC text below");

// Aggregation is refused by the four resource and repository dispatch
// classes and allowed by every other class; each class states it itself.
winkit::ClassEntry g_classes[] = {
    {&CLSID_AlbumDispatch, IDR_ALBUMDISPATCH, &winkit::CreateInstance<AlbumDispatch>, nullptr, nullptr},
    {&CLSID_CategoryDispatch, IDR_CATEGORYDISPATCH, &winkit::CreateInstance<CategoryDispatch>, nullptr, nullptr},
    {&CLSID_AlbumInfoView, IDR_ALBUMINFOVIEW, nullptr, nullptr, nullptr},
    {&CLSID_CategoryInfoView, IDR_CATEGORYINFOVIEW, nullptr, nullptr, nullptr},
    {&CLSID_NodeAccountCheckInfoDispatch, IDR_NODEACCOUNTCHECKINFODISPATCH,
     &winkit::CreateInstance<NodeAccountCheckInfoDispatch>, nullptr, nullptr},
    {&CLSID_NodeAccountInfoDispatch, IDR_NODEACCOUNTINFODISPATCH, &winkit::CreateInstance<NodeAccountInfoDispatch>,
     nullptr, nullptr},
    {&CLSID_NodeDispatch, IDR_NODEDISPATCH, &winkit::CreateInstance<NodeDispatch>, nullptr, nullptr},
    {&CLSID_PictureDispatch, IDR_PICTUREDISPATCH, &winkit::CreateInstance<PictureDispatch>, nullptr, nullptr},
    {&CLSID_PictureInfoView, IDR_PICTUREINFOVIEW, nullptr, nullptr, nullptr},
    {&CLSID_RepositoryDispatch, IDR_REPOSITORYDISPATCH, &winkit::CreateInstance<RepositoryDispatch>, nullptr,
     nullptr},
    {&CLSID_RepositoryNavigatorView, IDR_REPOSITORYNAVIGATORVIEW, nullptr, nullptr, nullptr},
    {&CLSID_RepositoryView, IDR_REPOSITORYVIEW, nullptr, L"131473", nullptr},
};

}  // namespace

winkit::ClassEntry* ClassTable() { return g_classes; }

// Derived from the array's size, so a new row is counted without further edits.
size_t ClassCount() { return sizeof(g_classes) / sizeof(g_classes[0]); }

// The row found lies in the static table: the caller must not free it.
const winkit::ClassEntry* FindClassRow(REFCLSID clsid) {
  for (const winkit::ClassEntry& entry : g_classes) {
    // The row holds a pointer to its class ID, so the IDs are compared by value, not by address.
    if (IsEqualCLSID(*entry.clsid, clsid)) return &entry;
  }
  return nullptr;
}

}  // namespace ui
