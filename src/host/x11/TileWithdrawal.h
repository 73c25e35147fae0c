#pragma once
// As the host ends: every tile is taken off the screen at once, and a window manager that holds
// them is given up to two seconds to let them go while their windows still exist. Left to the
// windows' destruction one by one (or all at once when the program dies), the manager would
// answer each with work on the others that are already gone.

namespace velk::host {

void withdrawAllTiles();

} // namespace velk::host
