// What the view windows reach through the application object beside the
// application links: its palette. The program publishes its palette at
// start-up; until then (in tests, for example) the windows use one of
// their own, filled from the system on first use.
#pragma once

namespace tovemo {

class UiPalette;

// The palette the views paint with. User-interface thread only.
UiPalette& ViewPalette();
// Publishes the application's palette (null goes back to the views' own).
void SetViewPalette(UiPalette* palette);

}  // namespace tovemo
