#pragma once
// What a program started from VELK is given. Where one of this process's buses did not answer,
// its address in this process's environment is replaced by one that fails at once (see
// SessionBusCheck.h and SystemBusCheck.h): that keeps this process's own connections, and the
// plug-ins it loads, from waiting on that bus. It is no business of a program this one starts: a
// bus that was slow for a moment at login would stay out of reach of every program opened from
// VELK for the rest of the session. Such a program gets the session's own value back (or none,
// where the session gave none), and looks at the bus for itself.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velk {

// Sets `name` in this process's environment to `value`, keeping the session's own value (or its
// absence) for the programs this one starts. Only the first replacement of a name keeps it.
void replaceInThisProcess(const char* name, const QByteArray& value);

// This process's environment as of now, with the session's own values back where this process
// replaced them: what every program started from here is given.
QProcessEnvironment startedProgramEnvironment();

// Starts `program` with `arguments`, detached, with startedProgramEnvironment(). False when it
// could not be started.
bool startProgram(const QString& program, const QStringList& arguments);

} // namespace velk
