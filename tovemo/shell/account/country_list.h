// The rows of the sign-up form's country and gender lists: the code sent to
// the service and the name shown.
#pragma once

#include <stddef.h>

namespace tovemo {

struct CodeAndName {
  const wchar_t* code;
  const wchar_t* name;
};

constexpr size_t kCountryCount = 267;
constexpr size_t kGenderCount = 3;
extern const CodeAndName kCountries[kCountryCount];
extern const CodeAndName kGenders[kGenderCount];

}  // namespace tovemo
