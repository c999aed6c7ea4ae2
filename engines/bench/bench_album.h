// What the benchmark programs share: a failed call reported on stderr, and
// an album made from a folder.
#pragma once

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "repos/repository.h"

// Whether rv succeeded; prints what failed otherwise.
bool Check(qvresult rv, const char* what);
// A new album over the folder in the main category, or null.
kelcore::InterfacePtr<repos::IAlbum> AlbumOf(repos::IRepository* repository, const wchar_t* folder);
