// The access-method items of the navigator's menus (33211-33214) and the
// change of a category's access method they command.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "kel/base.h"
#include "repos/resources.h"
#include "skinpak/navigator_ids.h"

namespace tovemo {

constexpr UINT kAccessPublicCommand = ID_ACCESS_PUBLIC;
constexpr UINT kAccessPasswordCommand = ID_ACCESS_PASSWORD;
constexpr UINT kAccessRequestCommand = ID_ACCESS_REQUEST;
constexpr UINT kAccessPrivateCommand = ID_ACCESS_PRIVATE;

// The command of an access method, or 0 for another value.
UINT AccessMethodCommand(uint32 method);
// The access method a command sets, or 0 for another command.
uint32 AccessMethodOfCommand(UINT command);

// Checks the radio item of `method` (none for another value) and, unless
// the method is password already, appends "..." to the password item when
// the category has no password, since choosing it asks for one.
void MarkAccessMethodItems(HMENU menu, uint32 method, bool hasPassword);
// The same for a category; a failure to read it grays the four items.
void PrepareAccessMethodItems(HMENU menu, repos::ICategory* category);

// Asks for a password and its hint: true when the user confirmed. The
// texts are preset (password empty, the category's hint) and read back.
typedef std::function<bool(std::wstring& password, std::wstring& hint)> PasswordPrompt;

// Sets `method` on the category and commits it. Switching to password
// access while the category has none asks for the password first: only a
// confirmed, non-empty password changes anything (method, password and hint
// are then set and committed together). False when nothing was changed
// because the user declined; a failure is thrown.
bool SetCategoryAccessMethod(repos::ICategory* category, uint32 method, const PasswordPrompt& prompt);

}  // namespace tovemo
