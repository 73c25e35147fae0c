#pragma once
// SIGTERM (a session that ends, `kill`) and SIGINT (Ctrl+C in a terminal) end a program's event
// loop as its Quit does, so that what it holds outside itself (a script loaded into the
// compositor and its file, a lock) is let go by the same code. The signal only wakes the event
// loop (through a pipe); nothing else runs in the handler. A second signal while the program
// is ending ends it at once, as it would have ended without this.
namespace velk {

// Call once, with the application made.
void quitOnTerminationSignals();

} // namespace velk
