// The HTML pages of the views (resource type 23, loaded as
// "res://<skinpak path>/<id>").
#pragma once

#define IDR_PAGE_NAVIGATOR 10001
#define IDR_PAGE_ALBUM 10003
#define IDR_PAGE_CATEGORY 10004
#define IDR_PAGE_PICTURE 10005
#define IDR_PAGE_PICTURE_LARGE 10006
