// What the view windows reach through the application object: its palette
// and its repository. The program publishes both at start-up; until a
// palette is published (in tests, for example) the windows use one of
// their own, filled from the system on first use.
#pragma once

namespace repos {
struct IRepository;
}

namespace tovemo {

class UiPalette;

// The palette the views paint with. User-interface thread only.
UiPalette& ViewPalette();
// Publishes the application's palette (null goes back to the views' own).
void SetViewPalette(UiPalette* palette);

// The application's repository (no reference added), or null.
repos::IRepository* ViewRepository();
// Publishes the repository (a reference is kept until replaced).
void SetViewRepository(repos::IRepository* repository);

}  // namespace tovemo
