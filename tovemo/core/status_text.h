// The text of a status object for messages to the user.
#pragma once

#include <string>

#include "kelcore.h"

struct IStatus;

namespace tovemo {

// The status's message as a new UTF-8 string (the caller frees it); a
// failure is thrown as KEL::ComError.
void GetStatusMessage(IStatus* status, qvStringContainer& out);

// Nothing for a null status; the message when it is not empty; otherwise by
// severity: 0-2 string 40013, 3 string 40103 with the code, 4 string 40014,
// anything else leaves `out` as it was. A failing status call is thrown.
void StatusToText(IStatus* status, std::wstring& out);

}  // namespace tovemo
