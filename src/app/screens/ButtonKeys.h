#pragma once
// Return (or Enter) on a focused button presses it, everywhere in the app, as Space does. Qt's
// buttons answer Space only, and in a dialog Return goes to its default button instead, so a
// keyboard user who tabbed to "Delete" would press "Done".
#include <QObject>

namespace velk::app {

class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Installs the one filter on the application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace velk::app
