#pragma once
// How a program on X11 ends when its X server goes away.
//
// Qt's X11 plug-in ends the program with exit(1) once it finds its connection broken: from its
// event source in the event loop, or from Xlib's I/O error handler wherever Xlib noticed. exit()
// then runs the static destructors of Qt and of every loaded library while the program's own
// threads (its workers, the network thread, collectors) go on using them: a use after free, or a
// crash, in some of those ends. Nothing can return from where Qt calls exit(), and no check in
// the event loop comes before Qt's own for sure (Qt's reader thread finds the broken connection
// at any moment). The one moment that does is the warning Qt gives just before it exits ("The
// X11 connection broke ..."): while a DisplayLoss lives, that warning, given on the main thread,
// has the program say why it quits, run `settle` (stop its work, keep what must be kept) and end
// with kStatus at once, without the static teardown. On other platforms it does nothing.
//
// The warning is Qt's "default" logging category, which the user's logging rules may turn off
// (QT_LOGGING_RULES="default.warning=false"): Qt would then not hand it to any message handler.
// So while a DisplayLoss lives that category's warnings always reach its handler, which passes
// on to the handler before it only those the rules show: what is printed stays the rules' choice.
#include <QString>
#include <QtGlobal>

#include <functional>

namespace velk::xserver {

class DisplayLoss {
public:
    // The status a program ends with when its X server is gone, as Qt's own exit would give.
    static constexpr int kStatus = 1;

    // Needs the application object; one at a time, made and destroyed on the main thread.
    explicit DisplayLoss(std::function<void()> settle);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // The line a program says as it ends for a lost display (without the program's name).
    static QString reason();

    // Ends the program as when its X server is gone: says so, settles, exits.
    [[noreturn]] void end();

private:
    std::function<void()> settle_;
};

} // namespace velk::xserver
