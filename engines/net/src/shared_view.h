// The read-only view of the repository that visitors of the personal page
// get through the service: what is listed and served is decided here, from
// the repository at the time of each request (see net/shared_view.md).
// Called on the relay's worker threads; safe from several at once.
#pragma once

#include <string>

#include "kel/interface_ptr.h"
#include "line_protocol.h"
#include "repos/repository.h"

namespace net {

class SharedView {
 public:
  explicit SharedView(repos::IRepository* repository) : m_repository(repository) {}

  // The status of an ASK and its body; no exception leaves it.
  int Answer(const Message& ask, std::string& body) const;

 private:
  int Home(std::string& body) const;
  int Category(const Message& ask, std::string& body) const;
  int Album(const Message& ask, std::string& body) const;
  int Image(const Message& ask, std::string& body) const;
  int Cover(const Message& ask, std::string& body) const;
  int Password(const Message& ask) const;

  kel::InterfacePtr<repos::IRepository> m_repository;
};

}  // namespace net
