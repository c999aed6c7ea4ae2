// The two folder commands of the album frames: run the album's location
// check (33101) and choose a new folder for it (33102).
#pragma once

#include <windows.h>

#include <string>

struct qvIFile;
namespace repos {
struct IAlbum;
}

namespace tovemo {

class ProgramHost;

// The folder browser: the chosen folder's path, or false when cancelled.
typedef bool (*FolderChooser)(HWND owner, const std::wstring& title, const std::wstring& start, std::wstring& chosen);
// SHBrowseForFolderW with BIF_RETURNONLYFSDIRS, BIF_EDITBOX and
// BIF_NEWDIALOGSTYLE, opening at `start`.
bool BrowseForFolder(HWND owner, const std::wstring& title, const std::wstring& start, std::wstring& chosen);
// Replaces the browser (tests); null puts BrowseForFolder back.
void SetFolderChooser(FolderChooser chooser);

// The first existing directory from `file` up through its parents, as a
// native path ending in a separator; empty when none exists (a missing
// drive or a network root ends the walk).
std::wstring FirstExistingFolder(qvIFile* file);
// That folder for the album's own folder.
std::wstring StartFolderOf(repos::IAlbum* album);

// `view` is the window the command came to: the boxes are owned by the
// thread's active window, else by its top-level window.
void RunAlbumLocationCheck(ProgramHost& host, repos::IAlbum* album, HWND view);
void ChooseNewAlbumFolder(ProgramHost& host, repos::IAlbum* album, HWND view);

}  // namespace tovemo
