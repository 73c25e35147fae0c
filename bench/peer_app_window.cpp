// Not a benchmark of ours: the plain Qt program the app's start is measured against
// (app_start.cpp). A window of the app's size with a sidebar of labels and 53 label cards in a
// scrolled grid, what the gallery shows, as text; it links Qt alone.
#include "FirstPaint.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velk::bench::phase("QApplication made:");
    velk::bench::FirstPaint watch("peer");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Peer"));
    window.resize(1144, 720);
    auto* h = new QHBoxLayout(&window);
    h->setContentsMargins(0, 0, 0, 0);
    auto* side = new QWidget(&window);
    side->setFixedWidth(220);
    auto* sv = new QVBoxLayout(side);
    for (const char* entry : {"All widgets", "Time", "Status", "Extras", "Theme", "Settings"})
        sv->addWidget(new QLabel(QString::fromLatin1(entry), side));
    sv->addStretch(1);
    h->addWidget(side);
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 53; ++i) {
        auto* card = new QLabel(QStringLiteral("Widget %1\n10:42\nSMALL").arg(i + 1), page);
        card->setAlignment(Qt::AlignCenter);
        card->setMinimumSize(240, 200);
        card->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(card, i / 3, i % 3);
    }
    scroll->setWidget(page);
    h->addWidget(scroll, 1);
    velk::bench::phase("window made:");
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
