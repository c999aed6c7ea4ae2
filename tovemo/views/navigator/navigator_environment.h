// What the navigator's view gets when the program gave the window no view
// environment: a dispatch wrapper of the application links' repository, no
// connection host (the navigator's page shows no images) and the pages of
// the resource module.
#pragma once

#include <oaidl.h>

#include "view_host.h"

namespace tovemo {

class ApplicationViewEnvironment : public ViewEnvironment {
 public:
  ApplicationViewEnvironment() = default;
  ~ApplicationViewEnvironment();
  ApplicationViewEnvironment(const ApplicationViewEnvironment&) = delete;
  ApplicationViewEnvironment& operator=(const ApplicationViewEnvironment&) = delete;

  // Made on first use; null without a repository.
  IDispatch* RepositoryDispatch() override;
  BSTR LocalConnectionHost() override { return nullptr; }
  BSTR ResourceUrl(UINT pageId) override;

 private:
  IDispatch* m_repository = nullptr;
};

}  // namespace tovemo
