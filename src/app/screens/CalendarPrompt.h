#pragma once
// The question a connect banner puts before VELK reads the user's reminders or events: a
// dialog that names the folder VELK reads, with "Allow" and "Don't Allow". It does not wait:
// the answer is handed on when the user gives it (closing the dialog is "Don't Allow").
#include "platform/calendar/CalendarItems.h"

#include <QString>
#include <functional>

class QMessageBox;

namespace velk::app {

class CalendarPrompt {
public:
    // The dialog's texts for `type`; `folder` is the folder as shown.
    static QString question(CalendarEntityType type);
    static QString explanation(const QString& folder);
    // The calendar folder as shown: the store's root with a closing slash, the home folder
    // written as "~".
    static QString shownFolder();

    // Opens the dialog over the app's active window (or on its own) and returns it; `answer`
    // is called once, with true for "Allow".
    static QMessageBox* ask(CalendarEntityType type, std::function<void(bool granted)> answer);
};

} // namespace velk::app
