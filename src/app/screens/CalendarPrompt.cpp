#include "app/screens/CalendarPrompt.h"

#include "platform/calendar/CalendarStore.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace velk::app {

QString CalendarPrompt::question(CalendarEntityType type)
{
    return type == CalendarEntityType::reminder ? QStringLiteral("Allow VELK to read your reminders?")
                                                : QStringLiteral("Allow VELK to read your calendar events?");
}

QString CalendarPrompt::explanation(const QString& folder)
{
    return QStringLiteral("VELK reads the .ics files in %1 (one folder per calendar) and shows what they hold in "
                          "its widgets. Nothing is sent anywhere. If you don't allow it, Connect asks again.")
        .arg(folder);
}

QString CalendarPrompt::shownFolder()
{
    QString folder = QDir::cleanPath(CalendarStore::defaultRoot()) + QLatin1Char('/');
    const QString home = QDir::homePath();
    if (folder.startsWith(home + u'/')) folder.replace(0, home.size(), QStringLiteral("~"));
    return folder;
}

QMessageBox* CalendarPrompt::ask(CalendarEntityType type, std::function<void(bool granted)> answer)
{
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setObjectName(QStringLiteral("calendarPrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(type == CalendarEntityType::reminder ? QStringLiteral("Reminders")
                                                             : QStringLiteral("Calendar"));
    box->setText(question(type));
    box->setInformativeText(explanation(shownFolder()));
    box->setTextFormat(Qt::PlainText);
    QPushButton* deny = box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
    deny->setObjectName(QStringLiteral("deny"));
    QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allow"));
    box->setDefaultButton(allow);
    box->setEscapeButton(deny);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, allow, answer = std::move(answer)](int) { answer(box->clickedButton() == allow); });
    box->open();
    return box;
}

} // namespace velk::app
