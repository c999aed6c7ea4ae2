// What the navigator's view gets when the program gave the window no view
// environment: a dispatch wrapper of the host's repository, no
// connection host (the navigator's page shows no images) and the pages of
// the resource module.
#pragma once

#include <oaidl.h>

#include "program_host.h"
#include "view_host.h"

namespace tovemo {

class ApplicationViewEnvironment : public ViewEnvironment {
 public:
  explicit ApplicationViewEnvironment(ProgramHost& host) : m_host(host) {}
  ~ApplicationViewEnvironment();
  ApplicationViewEnvironment(const ApplicationViewEnvironment&) = delete;
  ApplicationViewEnvironment& operator=(const ApplicationViewEnvironment&) = delete;

  // Made on first use; null without a repository.
  IDispatch* RepositoryDispatch() override;
  BSTR LocalConnectionHost() override { return nullptr; }
  BSTR ResourceUrl(UINT pageId) override;

 private:
  ProgramHost& m_host;
  IDispatch* m_repository = nullptr;
};

}  // namespace tovemo
