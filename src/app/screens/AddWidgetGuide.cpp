/*
 * Builds the "Add to Desktop" dialog and the texts it shows. The static heading, subheadline and
 * steps functions choose their wording from the optional widget name and a GuidePlacing, which
 * onThisDesktop fills from the tray watch and the session bus. The constructor stacks a monogram
 * header, numbered step rows, a note, a hidden status label and the buttons, then fixes its own
 * height. placeNow, reached only through the Place button, sends the host an asynchronous
 * AddWidget call and either closes the dialog or reveals status_ with the reason. The constructor
 * must create status_ before any reply can arrive.
 */
#include "app/screens/AddWidgetGuide.h"

#include "app/screens/InlineBold.h"
#include "app/screens/SecondaryText.h"

#include "platform/timeline/WidgetCenter.h"
#include "tray/TrayWatch.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk::app {

namespace {

// A fixed square that paints its own background and letter, so no stylesheet or layout can stretch
// or restyle it.
class Monogram : public QWidget {
public:
    Monogram(int side, qreal radius, int letterPoints, QWidget* parent)
        : QWidget(parent), radius_(radius), letterPoints_(letterPoints)
    {
        setFixedSize(side, side);
        setObjectName(QStringLiteral("monogram"));
    }

protected:
    // Fills the whole widget with a rounded rectangle of radius_, then draws one bold letter
    // centred at letterPoints_ pixels; the Monospace style hint steers the font fallback when the
    // named family is not installed.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(17, 17, 17));
        p.drawRoundedRect(rect(), radius_, radius_);
        QFont f(QStringLiteral("JetBrains Mono"));
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(letterPoints_);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(245, 245, 247));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("V"));
    }

private:
    qreal radius_;
    int letterPoints_;
};

// One numbered step: a 22 x 22 badge whose 11px radius (half its side) makes it a circle, beside
// rich text produced by inlineBoldHtml.
QWidget* stepRow(int number, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* badge = new QLabel(QString::number(number), row);
    badge->setObjectName(QStringLiteral("stepNumber"));
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(10,132,255); color: white; border-radius: 11px;"
                       " font-family: 'JetBrains Mono', monospace; font-size: 12px; font-weight: 500; }"));
    auto* label = new QLabel(inlineBoldHtml(text), row);
    label->setObjectName(QStringLiteral("stepText"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 13px;"));
    // Top alignment keeps the badge beside the first line when the text wraps; stretch 1 gives the
    // label all the remaining width.
    h->addWidget(badge, 0, Qt::AlignTop);
    h->addWidget(label, 1);
    return row;
}

} // namespace

QWidget* makeMonogram(int side, qreal radius, int letterPoints, QWidget* parent)
{
    return new Monogram(side, radius, letterPoints, parent);
}

// For example, "Clock" gives "Add “Clock” to your desktop", and no name gives "Add widgets to your
// desktop".
QString AddWidgetGuide::heading(const std::optional<QString>& widgetName)
{
    const QString what =
        widgetName ? QStringLiteral("\u201C") + *widgetName + QStringLiteral("\u201D") : QStringLiteral("widgets");
    return QStringLiteral("Add %1 to your desktop").arg(what);
}

// Depends only on trayAvailable; the kind and the host's state do not change this line.
QString AddWidgetGuide::subheadline(const Placing& placing)
{
    if (placing.trayAvailable)
        return QStringLiteral(
            "VELK places widgets through its widget host's tray menu \u2014 it takes three quick steps.");
    return QStringLiteral("This desktop shows no tray, so VELK places widgets from here or from a terminal.");
}

// Always returns three steps. The tray branch ignores kind and hostAnswers; the other branch uses
// them. For example, name "Clock", kind "clock", no tray and a host that answers give "Click
// **Place on Desktop**…", "Or run **velk-widgets add clock**…" and "Drag **Clock**…".
QStringList AddWidgetGuide::steps(const std::optional<QString>& widgetName, const Placing& placing)
{
    const QString which =
        widgetName ? QStringLiteral("**") + *widgetName + QStringLiteral("**") : QStringLiteral("any widget");
    if (placing.trayAvailable)
        // Choosing in the host's menu places the tile at once; there is nothing to drag in
        // and no "Done" to confirm it.
        return {QStringLiteral("Open the menu of the **VELK Widgets** icon in your panel's tray and choose "
                               "**Add Widget**."),
                QStringLiteral("Find the **VELK** widgets there, grouped by what they show."),
                QStringLiteral("Choose ") + which +
                    QStringLiteral(": it appears in free space on your desktop, and you can drag it anywhere from "
                                   "there.")};
    // No tray, so no tray menu: the host's own add call (the button here or the command line).
    QString first;
    // There are three cases. A name with placing possible points to the button. A name without it,
    // because there is no host or no kind, says to start the host. No name sends the user to the
    // gallery. canPlaceNow checks kind, not the name, so the two can disagree.
    if (widgetName && placing.canPlaceNow())
        first = QStringLiteral("Click **Place on Desktop** below: ") + which +
                QStringLiteral(" appears in free space on your desktop.");
    else if (widgetName)
        first = QStringLiteral("Start the widget host, **velk-widgets**, then open this guide again to place ") +
                which + QStringLiteral(".");
    else
        first = QStringLiteral("Choose a widget in the gallery, then open **Add to Desktop** again to place it.");
    // Names the exact command when the kind is known; otherwise it points to the list command for
    // one.
    const QString second =
        placing.kind
            ? QStringLiteral("Or run **velk-widgets add ") + *placing.kind + QStringLiteral("** in a terminal.")
            : QStringLiteral("Or run **velk-widgets add** with a kind from **velk-widgets list** in a terminal.");
    const QString dragged = widgetName ? which : QStringLiteral("a placed widget");
    return {first, second,
            QStringLiteral("Drag ") + dragged +
                QStringLiteral(
                    " anywhere on your desktop; right-click it for **Edit Widget\u2026** or **Remove Widget**.")};
}

// hostAnswers is true only when the bus is connected, its interface exists and the widget center's
// service is registered at this moment; a host started later is not seen.
GuidePlacing GuidePlacing::onThisDesktop(std::optional<QString> kind)
{
    GuidePlacing p;
    p.trayAvailable = tray::TrayWatch::instance().available();
    p.kind = std::move(kind);
    QDBusConnection bus = QDBusConnection::sessionBus();
    p.hostAnswers = bus.isConnected() && bus.interface() &&
                    bus.interface()->isServiceRegistered(timeline::WidgetCenter::kService).value();
    return p;
}

// Without a kind there is nothing to ask for, so no call is made.
void AddWidgetGuide::placeNow()
{
    if (!placing_.kind) return;
    QDBusMessage call = QDBusMessage::createMethodCall(timeline::WidgetCenter::kService, timeline::WidgetCenter::kPath,
                                                       timeline::WidgetCenter::kInterface, QStringLiteral("AddWidget"));
    call << *placing_.kind;
    // Asked without waiting: the host answers when its tile is up.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The watcher is parented to the dialog, so a reply that arrives after the dialog is destroyed
    // reaches no slot.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deleted later, not at once, because the watcher is still emitting finished.
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        // A non-empty string reply counts as a placement, and accept closes the dialog.
        if (!reply.isError() && !reply.value().isEmpty()) {
            accept();
            return;
        }
        // A placement the host could not save would not be there at the next start: it says why,
        // and a terminal would fare no better.
        if (reply.isError() && reply.error().name() == timeline::WidgetCenter::kNotSavedError)
            status_->setText(QStringLiteral("The widget host could not save it, so it was not placed: %1.")
                                 .arg(reply.error().message()));
        else
            status_->setText(QStringLiteral("The widget host did not place it: try velk-widgets add %1 in a terminal.")
                                 .arg(*placing_.kind));
        status_->show();
        // The status text adds wrapped lines to a dialog whose height is fixed, so the height is
        // measured again at the same width or the new lines would be cut off.
        setFixedHeight(layout()->totalHeightForWidth(width()));
    });
}

// Delegates with a default Placing, whose trayAvailable is true, so it shows the tray steps and no
// Place button.
AddWidgetGuide::AddWidgetGuide(const std::optional<QString>& widgetName, QWidget* parent)
    : AddWidgetGuide(widgetName, Placing{}, parent)
{}

// placing_ is set in the initializer so the subheadline, steps and button choice below all read
// the same value.
AddWidgetGuide::AddWidgetGuide(const std::optional<QString>& widgetName, Placing placing, QWidget* parent)
    : QDialog(parent), placing_(std::move(placing))
{
    setObjectName(QStringLiteral("addWidgetGuide"));
    setWindowTitle(QStringLiteral("Add to Desktop"));
    // A fixed width gives the final totalHeightForWidth a known width to wrap against.
    setFixedWidth(460);
    // Escape closes every dialog; Ctrl+W as well, as it closes Settings.
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    addAction(close);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(18);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(makeMonogram(40, 10, 20, this));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* headingLabel = new QLabel(heading(widgetName), this);
    headingLabel->setObjectName(QStringLiteral("heading"));
    headingLabel->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 13px;"));
    headingLabel->setWordWrap(true);
    auto* sub = new QLabel(subheadline(placing_), this);
    sub->setObjectName(QStringLiteral("subheadline"));
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("font-size: 11px;"));
    makeSecondary(sub);
    titles->addWidget(headingLabel);
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    v->addLayout(header);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("stepsBox"));
    box->setStyleSheet(QStringLiteral("#stepsBox { background: rgba(128,128,128,0.10); border-radius: 12px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    boxLayout->setSpacing(14);
    // Rows are numbered from 1 in list order.
    const QStringList texts = steps(widgetName, placing_);
    for (int i = 0; i < texts.size(); ++i)
        boxLayout->addWidget(stepRow(i + 1, texts[i], box));
    v->addWidget(box);

    auto* note =
        new QLabel(QStringLiteral("Widgets follow your Theme settings automatically \u2014 style changes in VELK "
                                  "restyle every widget already on the desktop."),
                   this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 11px;"));
    makeSecondary(note);
    v->addWidget(note);

    // Created hidden and added last before the buttons; placeNow only changes its text and shows
    // it.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("placeStatus"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("font-size: 11px;"));
    status_->hide();
    v->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // The Place button exists only when there is no tray, a kind is selected and the host answers.
    // With autoDefault off, Enter still goes to Done.
    if (placing_.canPlaceNow()) {
        auto* place = new QPushButton(QStringLiteral("Place on Desktop"), this);
        place->setObjectName(QStringLiteral("placeNow"));
        place->setAutoDefault(false);
        connect(place, &QPushButton::clicked, this, &AddWidgetGuide::placeNow);
        buttons->addWidget(place);
    }
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    v->addLayout(buttons);

    // The wrapped texts decide the height at this width. Left to its size hint, a dialog gets
    // the height of unwrapped lines (or a share of a small screen) and cuts the steps short.
    ensurePolished();
    // Measured after ensurePolished, so the stylesheet font sizes count in the wrapped height.
    setFixedHeight(v->totalHeightForWidth(width()));
}

} // namespace velk::app
