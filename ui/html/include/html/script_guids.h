// Interface IDs of the script engine's interfaces that the import
// libraries of the tool chain do not define.
#pragma once

#include <windows.h>

namespace html {

extern const IID kIidDispatchEx;
extern const IID kIidActiveScriptParse;  // the 32- or 64-bit interface of this target
extern const IID kIidActiveScriptProperty;
extern const IID kIidActiveScriptSiteInterruptPoll;

}  // namespace html
