// Moving texts between framework string containers and std::string, and
// the field rules the node applies before it sends anything.
#pragma once

#include <string>

#include "kelhelpers/errors.h"

namespace net {

// The UTF-8 text of a container; a null container throws 0x80004003.
std::string TextOf(const qvStringContainer* container);
// Replaces the text of a container; a null container throws 0x80004003.
void SetText(qvStringContainer* container, const std::string& text);
// Overwrites a text that held a secret before it is freed.
void Wipe(std::string& text);

// Counts code points; false for malformed UTF-8.
bool Utf8Length(const std::string& text, size_t& length);
// 5 to 24 ASCII letters, digits and "-", first and last a letter or digit,
// not beginning "xn--" in any letter case.
bool ValidUserName(const std::string& name);
// 5 to 24 characters of well-formed UTF-8.
bool ValidPassword(const std::string& password);
// Well-formed UTF-8 of at most `maxBytes` bytes.
bool WithinCap(const std::string& text, size_t maxBytes);

}  // namespace net
