// The process's atom table. Three kinds of atom live in it:
//   dynamic   - counted; removed and freed at its last Release;
//   permanent - AddRef and Release do nothing; freed with the table;
//   static    - a record over a constant text the caller keeps; never
//               counted, carved from an arena freed at shutdown.
// The table is made on first use and destroyed when the last dynamic atom
// goes (if nothing else is left) or by AtomTableShutdown. Any thread may use
// it; the table's own state is guarded by one lock.
#pragma once

#include "kel/atoms.h"

namespace kelcore {

// One row of AddStaticAtoms: `text` must stay valid until shutdown; `cell`
// receives the atom (null when it could not be made).
struct StaticAtomEntry {
  const char* m_text;
  qvIAtom** m_cell;
};

// The atom for a zero-terminated UTF-8 text, AddRef'd; null when out of memory.
qvIAtom* AtomFor(const char* text);
// The atom for the text, made permanent when it was dynamic; null when out
// of memory. No reference to drop.
qvIAtom* PermanentAtomFor(const char* text);
// Registers static atoms for texts not in the table yet; a text that already
// has a heap atom gets that atom, made permanent. Returns 0.
qvresult AddStaticAtoms(const StaticAtomEntry* entries, uint32 count);

// Frees the table, its permanent atoms and the static-atom arena. Dynamic
// atoms still held stay valid and are freed by their last Release. Called
// once by framework shutdown; a later request makes a new table.
void AtomTableShutdown();

// Entries in the table (0 when there is no table); for diagnostics.
uint32 AtomTableEntryCount();

}  // namespace kelcore
