// The album tab: ui's HTML album information view (page 10003) over a
// dispatch wrapper of the bound album. Its actions open web addresses, show
// the thumbnails, or change the album's cover. A change of the album (its
// name, pictures, cover) loads the page again.
#pragma once

#include "info_pane.h"

namespace tovemo {

constexpr UINT kAlbumInfoPage = 10003;

class AlbumInfoPane : public InfoPane<repos::IAlbum> {
 public:
  explicit AlbumInfoPane(ProgramHost& host);
  void OnViewAction(long action, const VARIANT* argument) override;

 protected:
  HRESULT CreateDispatch(IDispatch** out) override;
  HRESULT PutResource(IUnknown* view, IDispatch* dispatch) override;
};

}  // namespace tovemo
