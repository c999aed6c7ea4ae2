// Category passwords at rest: encrypted for the Windows user with the
// platform's data protection, so a copied database file does not give them
// away. They must come back as text (visitors are checked against them), so
// they are encrypted rather than hashed.
#pragma once

#include <string>
#include <vector>

namespace repos {

// An empty password is stored as nothing.
std::vector<unsigned char> ProtectSecret(const std::string& secret);
// REPOS_E_SECRET_UNREADABLE when another user or machine encrypted it.
std::string UnprotectSecret(const std::vector<unsigned char>& stored);
// The same, with an unreadable one taken as empty.
std::string UnprotectSecretOrEmpty(const std::vector<unsigned char>& stored);

}  // namespace repos
