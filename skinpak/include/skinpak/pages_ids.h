// The HTML pages of the views (resource type 23, loaded as
// "res://<skinpak path>/<id>").
#pragma once

#define IDR_PAGE_NAVIGATOR 10001
