#pragma once
// Whether this process has a session bus that answers, found out once, with a deadline, before
// anything connects to it. Qt's bus library gives the calls a deadline but not the connection:
// a bus whose daemon is stopped (its socket still takes connections, it may even say its first
// line) would hold the first QDBusConnection::sessionBus(), and the start with it, for good.
// The look goes as far as a client's start does, to the bus's answer to its Hello. Where the bus
// does not answer in time, this process's bus address is replaced by one that fails at once, so
// that nothing in it waits on that bus, and the program runs as it does without a bus; the
// programs it starts get the session's own address (see StartedPrograms.h).
#include <QString>

namespace velk {

inline constexpr int kSessionBusAnswerMs = 3000;

// Empty when the session bus answered (or its address is of a kind only the bus library knows);
// else why there is none to use, in words: nothing listens at its address, or it did not
// answer within `answerMs`. Asked once per process, before Qt's application object is made (Qt
// and its plug-ins may connect as it is made); later calls give the first answer, or the one
// connectSessionBus() found.
QString sessionBusProblem(int answerMs = kSessionBusAnswerMs);

// Qt's own connection to the session bus (QDBusConnection::sessionBus()), made the moment a
// second look finds the bus answering. Between the first look and the place a program first
// uses the bus lie its application object, its plug-ins and its screens, one to two seconds on a
// busy start: a bus stopped meanwhile would hold that connection. Call it where the program
// first uses the session bus. Empty when the bus answered; else why there is none, as
// sessionBusProblem() says it from then on. Looked at once; later calls give that answer.
QString connectSessionBus(int answerMs = kSessionBusAnswerMs);

} // namespace velk
