/*
 * Runs two folder commands for an album: the location check, handed straight to an operation, and
 * the move to a folder the user picks. For the move, the album's folder is followed upwards to one
 * that exists, the browser opens there, and the chosen text becomes a path object for the relocate
 * operation. The browser is called through a replaceable function pointer shared by all callers.
 */
#include "album_commands.h"

#include <shlobj.h>

#include "kel/interface_ptr.h"
#include "kelaux/path.h"
#include "kelcore.h"
#include "kelhelpers/errors.h"
#include "repos/repository.h"
#include "skinpak/frames_ids.h"
#include "skinpak/resource_ids.h"
#include "string_helpers.h"
#include "view_operations.h"
#include "winkit/dialog.h"
#include "winkit/window.h"

namespace tovemo {
namespace {

FolderChooser g_chooser = nullptr;

std::wstring PathText(qvIFile* file) {
  qvWStringContainer path;
  KEL_WStringAlloc(&path, L"", 0, 0);
  std::wstring text;
  if (KEL_SUCCEEDED(file->GetPath(&path))) {
    const wchar_t* data = nullptr;
    uint32 length = KEL_WStringGetConstantData(&path, &data, nullptr);
    // Copied here because the data belongs to the container, which is freed below.
    text.assign(data ? data : L"", length);
  }
  KEL_WStringFree(&path);
  return text;
}

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
  // The selection can be set only once the dialog exists. TRUE says that data is a path string and
  // not an item list.
  if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

kelcore::InterfacePtr<IPath> PathFromText(const std::wstring& text) {
  kelcore::InterfacePtr<qvIServiceManager> services;
  KEL::CheckResult(KEL_GetServices(services.Receive()));
  kelcore::InterfacePtr<IPathService> paths;
  KEL::CheckResult(services->GetServiceByContractID(KEL_PATH_SERVICE_CONTRACTID, IPathService::kIID, paths.ReceiveVoid()));
  qvStringContainer utf8;
  CStringToKelString(utf8, text);
  kelcore::InterfacePtr<IPath> path;
  qvresult rv = paths->CreateFromString(&utf8, path.Receive());
  // Freed before the result is checked, because CheckResult leaves by an exception on failure.
  KEL_StringFree(&utf8);
  KEL::CheckResult(rv);
  if (!path) KEL::ThrowComError(KEL_E_FAIL);
  return path;
}

}  // namespace

bool BrowseForFolder(HWND owner, const std::wstring& title, const std::wstring& start, std::wstring& chosen) {
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = SelectStartFolder;
  // Points into `start`, which outlives the modal call; zero makes the callback skip the
  // selection.
  info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  LPITEMIDLIST items = SHBrowseForFolderW(&info);
  if (!items) return false;
  wchar_t path[MAX_PATH] = {};
  // Fails for an item without a file system path, and `chosen` then keeps its old value.
  bool ok = SHGetPathFromIDListW(items, path) != FALSE;
  CoTaskMemFree(items);  // the browser's item list is ours to free
  if (ok) chosen = path;
  return ok;
}

void SetFolderChooser(FolderChooser chooser) {
  g_chooser = chooser;
}

// Tries the start itself, then each parent in turn. If only D:\a exists, a start of D:\a\b\c fails
// at c and at b and returns D:\a with a separator added. A plain file does not count, so the walk
// goes on to its parent.
std::wstring FirstExistingFolder(qvIFile* start) {
  kelcore::InterfacePtr<qvIFile> file(start);
  std::wstring previous;
  while (file) {
    std::wstring text = PathText(file.Get());
    if (text.empty() || text == previous) break;  // a root is its own parent
    bool exists = false, directory = false;
    if (KEL_SUCCEEDED(file->Exists(&exists)) && exists && KEL_SUCCEEDED(file->IsDirectory(&directory)) && directory) {
      // A drive root already ends in a separator and must not get a second one.
      wchar_t last = text.back();
      if (last != L'\\' && last != L'/') text += L'\\';
      return text;
    }
    previous = text;
    kelcore::InterfacePtr<qvIFile> parent;
    if (KEL_FAILED(file->GetParent(parent.Receive()))) break;
    file = parent;
  }
  return std::wstring();
}

std::wstring StartFolderOf(repos::IAlbum* album) {
  if (!album) return std::wstring();
  kelcore::InterfacePtr<IPath> location;
  if (KEL_FAILED(album->GetLocation(location.Receive())) || !location) return std::wstring();
  kelcore::InterfacePtr<qvILocalFile> file;
  if (KEL_FAILED(location->GetLocalFile(0, file.Receive())) || !file) return std::wstring();
  return FirstExistingFolder(file.Get());
}

void RunAlbumLocationCheck(ProgramHost& host, repos::IAlbum* album, HWND view) {
  RunAlbumLocationOperation(host, album, winkit::ModalOwnerFrom(view));
}

void ChooseNewAlbumFolder(ProgramHost& host, repos::IAlbum* album, HWND view) {
  if (!album) return;
  HWND owner = winkit::ModalOwnerFrom(view);
  std::wstring chosen;
  FolderChooser choose = g_chooser ? g_chooser : &BrowseForFolder;
  if (!choose(owner, winkit::LoadResourceString(IDS_FOLDER_BROWSER_TITLE), StartFolderOf(album), chosen)) return;
  // Covers both the path conversion and the operation, so a failure in either ends in an error box
  // instead of leaving the command handler.
  try {
    kelcore::InterfacePtr<IPath> folder = PathFromText(chosen);
    RunAlbumRelocateOperation(host, album, folder.Get(), owner);
  } catch (...) {
    qvresult code = KEL::ResultFromException();
    wchar_t text[512] = {};
    std::wstring format = winkit::LoadResourceString(IDS_LOCATION_CHANGE_FAILED);
    // The buffer is zeroed and one character longer than the count, so a text cut at 511
    // characters still ends in a null.
    _snwprintf(text, 511, format.c_str(), static_cast<unsigned>(code));
    MessageBoxW(owner, text, winkit::LoadResourceString(IDS_PROGRAM_TITLE).c_str(), MB_ICONERROR);
  }
}

}  // namespace tovemo
