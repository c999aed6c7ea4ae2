// The sign-in rule for user names: 5 to 24 characters of ASCII letters,
// digits and "-", the first and the last a letter or a digit, not beginning
// "xn--" (a host name label in that form shows as other letters in a
// browser). Only names that pass it may become part of a web address.
#pragma once

#include <string>

namespace tovemo {

bool IsSignInUserName(const std::wstring& name);
// Whether the name begins "xn--", in any letter case.
bool HasHostLabelPrefix(const std::wstring& name);

}  // namespace tovemo
