// What the dialog tests read and do in the windows they drive (with the
// shared modal driver, its steps clicking synchronously): the program's
// message boxes, typing, a control's state, a sheet's page, and pictures of
// a window for a person to look at.
#pragma once

#include <windows.h>

#include <string>

#include "modal_driver.h"

using testsupport::Click;
using testsupport::ItemText;
using testsupport::ModalDriver;
using testsupport::TopWindow;

// The text of a message box; empty when `box` is none.
std::wstring MessageBoxText(HWND box);
bool IsMessageBox(HWND window);
// Types a text into a control (WM_SETTEXT, which sends EN_CHANGE as typing does).
void Type(HWND dialog, int id, const wchar_t* text);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
bool Visible(HWND dialog, int id);
// The current page of a property sheet.
HWND CurrentPage(HWND sheet);

// A wizard's Next and Finish buttons.
constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;
// The topmost wizard (a sheet with a current page, not a message box); null
// when there is none.
HWND Wizard();
// A step: true once the topmost wizard's current page holds control `id`,
// and the wizard and the page are in `sheet` and `page`.
ModalDriver::Step PageWith(HWND& sheet, HWND& page, int id);
// A step: true once `button` of `sheet` is enabled.
ModalDriver::Step WhenEnabled(HWND& sheet, int button);

// Saves what the screen shows of `window` as a BMP in the folder named by
// TOVEMO_SCREENSHOTS (nothing when it is not set).
void Screenshot(HWND window, const wchar_t* name);
