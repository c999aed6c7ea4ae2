// The read-only view of the repository that visitors of the personal page
// get through the service: what is listed and served is decided here, from
// the repository at the time of each request (see net/shared_view.md).
// Called on the relay's worker threads; safe from several at once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "category_unlocks.h"
#include "kel/interface_ptr.h"
#include "line_protocol.h"
#include "repos/repository.h"

namespace net {

class SharedView {
 public:
  // `user` is the signed-in user the unlock tokens are made for.
  SharedView(repos::IRepository* repository, std::string user, std::shared_ptr<CategoryUnlocks> unlocks)
      : m_repository(repository), m_user(std::move(user)), m_unlocks(std::move(unlocks)) {}

  // The status of an ASK and its body; no exception leaves it.
  int Answer(const Message& ask, std::string& body) const;

 private:
  int Home(std::string& body) const;
  int Category(const Message& ask, std::string& body) const;
  int Album(const Message& ask, std::string& body) const;
  int Image(const Message& ask, std::string& body) const;
  int Cover(const Message& ask, std::string& body) const;
  int Password(const Message& ask, std::string& body) const;
  // The unlock tokens of an ASK by category; false when malformed.
  bool Unlocks(const Message& ask, std::map<int64, std::string>& tokens) const;
  enum class Access { kHidden, kLocked, kOpen };
  Access VisitorAccess(repos::ICategory* category, const std::map<int64, std::string>& tokens) const;
  Access AlbumAccess(int64 id, const std::map<int64, std::string>& tokens, kelcore::InterfacePtr<repos::IAlbum>& album,
                     kelcore::InterfacePtr<repos::ICategory>& category) const;

  kelcore::InterfacePtr<repos::IRepository> m_repository;
  const std::string m_user;
  const std::shared_ptr<CategoryUnlocks> m_unlocks;
};

}  // namespace net
