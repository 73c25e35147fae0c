#pragma once
// Whether this process has a session bus that answers, found out once, with a deadline, before
// anything connects to it. Qt's bus library gives the calls a deadline but not the connection:
// a bus whose daemon is stopped (its socket still takes connections) would hold the first
// QDBusConnection::sessionBus() for good. Where the bus does not answer in time, the process's
// bus address is replaced by one that fails at once, so that nothing in it waits on that bus,
// and the program runs as it does without a bus; the programs it starts get the session's own
// address (see StartedPrograms.h).
#include <QString>

namespace velk {

inline constexpr int kSessionBusAnswerMs = 3000;

// Empty when the session bus answered (or its address is of a kind only the bus library knows);
// else why there is none to use, in words: nothing listens at its address, or it did not
// answer within `answerMs`. Asked once per process; later calls give the first answer.
QString sessionBusProblem(int answerMs = kSessionBusAnswerMs);

} // namespace velk
