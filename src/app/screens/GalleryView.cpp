#include "app/screens/GalleryView.h"

#include "app/screens/AddWidgetGuide.h"
#include "app/screens/AppLinks.h"
#include "app/screens/HabitsManagerView.h"
#include "app/screens/SecondaryText.h"
#include "app/screens/SymbolIcon.h"
#include "app/screens/WidgetCard.h"
#include "platform/calendar/CalendarStore.h"
#include "shared/data/weather/WeatherProvider.h"
#include "shared/look/ThemeStore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QDir>
#include <QDirIterator>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velk::app {

using Category = CatalogWidget::Category;
using Size = CatalogWidget::Size;

namespace {

constexpr int kMinColumn = 250;
constexpr int kMaxColumn = 340;
constexpr int kGap = 14;
constexpr int kGridPadding = 20;
// The size picker's "All" segment; the sizes use their own values.
constexpr int kAllSizesId = 100;
// A card's margin, and the gaps under its preview and between its name and size.
constexpr int kCardMargin = 14;
constexpr int kCaptionGap = 4;
constexpr int kCaptionLineGap = 2;

// The cards' texts: set as fonts rather than style sheets, which would be matched and
// polished once per card.
QFont cardFont(qreal pixels, QFont::Weight weight, bool monospaced)
{
    QFont f = monospaced ? QFont(QStringLiteral("JetBrains Mono")) : QFont();
    if (monospaced) f.setStyleHint(QFont::Monospace);
    f.setPixelSize(int(pixels));
    f.setWeight(weight);
    return f;
}

// A card as assistive technology sees it: an item of the gallery that can be selected and
// pressed, named by its widget's display name and described by its size.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(WidgetGalleryCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = card()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) emit card()->clicked(card()->widget().kind);
    }

private:
    WidgetGalleryCard* card() const { return static_cast<WidgetGalleryCard*>(widget()); }
};

QAccessibleInterface* cardAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("velk::app::WidgetGalleryCard") && object && object->isWidgetType())
        return new CardAccessible(static_cast<WidgetGalleryCard*>(object));
    return nullptr;
}

} // namespace

WidgetGalleryCard::WidgetGalleryCard(const CatalogWidget& widget, const ThemeSettings& theme, QWidget* parent)
    : QFrame(parent), widget_(widget)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("galleryCard"));
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab in grid order; the page moves between cards with the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(widget.name);
    setAccessibleDescription(rawValue(widget.size));
    setMinimumHeight(widget.size == Size::large ? 260 : 180);
    setMinimumWidth(kMinColumn);
    setMaximumWidth(kMaxColumn);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin);
    v->setSpacing(0);
    card_ = new WidgetCard(
        designSize(widget.size), theme, [w = widget] { return w.preview(); }, std::nullopt, this);
    // The preview's box; the card fits the design's proportions inside it.
    card_->setFixedSize(widget.size == Size::small ? 120 : 240, widget.size == Size::large ? 200 : 120);
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(card_, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The name and the size are drawn beneath it by paintEvent.
    v->addSpacing(kCaptionGap + QFontMetrics(nameFont()).height() + kCaptionLineGap +
                  QFontMetrics(sizeFont()).height());
    v->addStretch(1);
}

QFont WidgetGalleryCard::nameFont()
{
    return cardFont(12, QFont::DemiBold, false);
}

QFont WidgetGalleryCard::sizeFont()
{
    QFont f = cardFont(9, QFont::Medium, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return f;
}

QRect WidgetGalleryCard::nameRect() const
{
    const int top = card_->geometry().bottom() + 1 + kCaptionGap;
    return QRect(kCardMargin, top, width() - 2 * kCardMargin, QFontMetrics(nameFont()).height());
}

QRect WidgetGalleryCard::sizeRect() const
{
    const QRect name = nameRect();
    return QRect(name.left(), name.bottom() + 1 + kCaptionLineGap, name.width(), QFontMetrics(sizeFont()).height());
}

void WidgetGalleryCard::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    update();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void WidgetGalleryCard::paintEvent(QPaintEvent*)
{
    // A rounded panel with a faint edge, or the selection colour's when selected.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal edge = selected_ ? 2 : 1;
    QColor line = selected_ ? palette().color(QPalette::Highlight) : QColor(128, 128, 128, 46);
    p.setPen(QPen(line, edge));
    p.setBrush(palette().color(QPalette::AlternateBase));
    const qreal inset = edge / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16 - inset, 16 - inset);
    if (showsFocusRing()) {
        // The keyboard's place: a ring just inside the edge, apart from the selection's line.
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6f);
        p.setPen(QPen(ring, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 12, 12);
    }
    // The name, and the size in the secondary colour, centred under the preview. Two texts
    // drawn here rather than two labels a card: the gallery lays out 53 cards at once.
    p.setFont(nameFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(nameRect(), Qt::AlignHCenter | Qt::AlignTop, widget_.name);
    p.setFont(sizeFont());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(sizeRect(), Qt::AlignHCenter | Qt::AlignTop, rawValue(widget_.size).toUpper());
}

void WidgetGalleryCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat()) emit clicked(widget_.kind);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        emit arrowPressed(Qt::Key(event->key()));
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void WidgetGalleryCard::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    // Drawn for the keyboard; a click shows the selection and needs no second mark.
    focusRing_ = event->reason() != Qt::MouseFocusReason;
    update();
    emit focused();
}

void WidgetGalleryCard::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    update();
}

void WidgetGalleryCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit clicked(widget_.kind);
    QFrame::mousePressEvent(event);
}

GalleryView::GalleryView(ThemeStore* theme, AppLinks* links, std::optional<Category> category, QWidget* parent)
    : QWidget(parent), theme_(theme), links_(links), category_(category)
{
    setObjectName(QStringLiteral("gallery"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The bar: title and count, the size picker, the manager button of the page, Add to Desktop.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("galleryBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 12, 20, 12);
    h->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    subtitle_ = new QLabel(bar);
    subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
    subtitle_->setStyleSheet(QStringLiteral("font-size: 11px;"));
    makeSecondary(subtitle_);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    h->addLayout(titles);
    h->addStretch(1);

    sizes_ = new QButtonGroup(this);
    sizes_->setExclusive(true);
    auto* picker = new QWidget(bar);
    picker->setObjectName(QStringLiteral("sizePicker"));
    auto* ph = new QHBoxLayout(picker);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(0);
    auto addSegment = [&](const QString& label, int id) {
        auto* b = new QToolButton(picker);
        b->setText(label);
        b->setObjectName(QStringLiteral("size-") + label);
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setMinimumWidth(64);
        sizes_->addButton(b, id);
        ph->addWidget(b);
    };
    addSegment(QStringLiteral("All"), kAllSizesId);
    for (Size s : kAllSizes)
        addSegment(rawValue(s), int(s));
    sizes_->button(kAllSizesId)->setChecked(true);
    connect(sizes_, &QButtonGroup::idClicked, this,
            [this](int id) { setSizeFilter(id == kAllSizesId ? std::nullopt : std::optional<Size>(Size(id))); });
    h->addWidget(picker);
    h->addStretch(1);

    if (category_ == Category::notes) {
        auto* notes = new QPushButton(QStringLiteral("Manage Notes"), bar);
        notes->setObjectName(QStringLiteral("manageNotes"));
        notes->setIcon(symbolIcon(QStringLiteral("square.and.pencil"), palette().color(QPalette::ButtonText)));
        connect(notes, &QPushButton::clicked, this, &GalleryView::openNotesManager);
        h->addWidget(notes);
    }
    if (category_ == Category::focus) {
        auto* habits = new QPushButton(QStringLiteral("Manage Habits"), bar);
        habits->setObjectName(QStringLiteral("manageHabits"));
        habits->setIcon(symbolIcon(QStringLiteral("checklist"), palette().color(QPalette::ButtonText)));
        connect(habits, &QPushButton::clicked, this, &GalleryView::openHabitsManager);
        h->addWidget(habits);
    }
    auto* add = new QPushButton(QStringLiteral("Add to Desktop"), bar);
    add->setIcon(symbolIcon(QStringLiteral("plus"), Qt::white));
    add->setObjectName(QStringLiteral("addToDesktop"));
    add->setStyleSheet(QStringLiteral("QPushButton { background: rgb(10,132,255); color: white; border-radius: 6px;"
                                      " padding: 5px 12px; font-weight: 600; }"));
    connect(add, &QPushButton::clicked, this, &GalleryView::openAddGuide);
    h->addWidget(add);
    v->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("galleryScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from the bar straight to the cards; the focused card scrolls itself into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll_);
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);

    banner_ = new QFrame(content);
    banner_->setObjectName(QStringLiteral("connectBanner"));
    banner_->setStyleSheet(
        QStringLiteral("#connectBanner { background: rgba(128,128,128,0.10); border-radius: 10px; }"));
    auto* bh = new QHBoxLayout(banner_);
    bh->setContentsMargins(14, 10, 14, 10);
    bh->setSpacing(12);
    // Its symbol is drawn when the banner first shows.
    bannerLock_ = new QLabel(banner_);
    bannerLock_->setFixedSize(16, 16);
    bannerLabel_ = new QLabel(banner_);
    bannerLabel_->setObjectName(QStringLiteral("bannerText"));
    bannerLabel_->setWordWrap(true);
    bannerLabel_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    makeSecondary(bannerLabel_);
    auto* connectButton = new QPushButton(QStringLiteral("Connect"), banner_);
    connectButton->setObjectName(QStringLiteral("connect"));
    connect(connectButton, &QPushButton::clicked, this, [this] {
        if (!links_ || !category_) return;
        connectPressed_ = true;
        if (*category_ == Category::reminders)
            AppLinks::call(links_->connectReminders);
        else if (*category_ == Category::calendars)
            AppLinks::call(links_->connectCalendar);
        else if (*category_ == Category::weather)
            AppLinks::call(links_->requestLocation);
        refreshBanner();
    });
    bh->addWidget(bannerLock_);
    bh->addWidget(bannerLabel_, 1);
    bh->addWidget(connectButton);
    bannerRow_ = new QWidget(content);
    auto* bannerRow = new QHBoxLayout(bannerRow_);
    bannerRow->setContentsMargins(20, 16, 20, 0);
    bannerRow->addWidget(banner_);
    cv->addWidget(bannerRow_);
    connectNote_ = new QLabel(content);
    connectNote_->setObjectName(QStringLiteral("connectNote"));
    connectNote_->setTextFormat(Qt::PlainText);
    connectNote_->setContentsMargins(34, 8, 20, 0);
    connectNote_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    makeSecondary(connectNote_);
    cv->addWidget(connectNote_);

    gridHost_ = new QWidget(content);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(kGridPadding, kGridPadding, kGridPadding, kGridPadding);
    grid_->setHorizontalSpacing(kGap);
    grid_->setVerticalSpacing(kGap);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    cv->addWidget(gridHost_);
    cv->addStretch(1);
    scroll_->setWidget(content);
    v->addWidget(scroll_, 1);

    const ThemeSettings settings = theme_ ? theme_->settings() : ThemeStore::current();
    for (const CatalogWidget& w : WidgetCatalog::widgets(category_)) {
        auto* card = new WidgetGalleryCard(w, settings, gridHost_);
        card->hide();
        connect(card, &WidgetGalleryCard::clicked, this, &GalleryView::toggleSelection);
        connect(card, &WidgetGalleryCard::arrowPressed, this, [this, card](Qt::Key key) {
            if (WidgetGalleryCard* next = neighbour(card, key)) next->setFocus(Qt::OtherFocusReason);
        });
        connect(card, &WidgetGalleryCard::focused, this,
                [this, card] { scroll_->ensureWidgetVisible(card, kGap, kGridPadding); });
        cards_.push_back(card);
    }
    if (theme_)
        connect(theme_, &ThemeStore::settingsChanged, this, [this](const ThemeSettings& s) {
            for (WidgetGalleryCard* c : cards_)
                c->card()->setTheme(s);
        });
    if (links_) connect(links_, &AppLinks::statusChanged, this, &GalleryView::refreshBanner);
    refresh();
    refreshBanner();
}

void GalleryView::setSearchText(const QString& text)
{
    if (text == searchText_) return;
    searchText_ = text;
    refresh();
}

void GalleryView::setSizeFilter(std::optional<Size> size)
{
    sizeFilter_ = size;
    if (QAbstractButton* b = sizes_->button(size ? int(*size) : kAllSizesId)) b->setChecked(true);
    refresh();
}

void GalleryView::toggleSelection(const QString& kind)
{
    if (selectedKind_ == kind)
        selectedKind_.reset();
    else
        selectedKind_ = kind;
    for (WidgetGalleryCard* c : cards_)
        c->setSelected(selectedKind_ == c->widget().kind);
}

std::vector<CatalogWidget> GalleryView::widgets() const
{
    std::vector<CatalogWidget> out;
    for (const CatalogWidget& w : WidgetCatalog::widgets(category_)) {
        if (sizeFilter_ && w.size != *sizeFilter_) continue;
        if (!searchText_.isEmpty() && !w.name.contains(searchText_, Qt::CaseInsensitive) &&
            !rawValue(w.category).contains(searchText_, Qt::CaseInsensitive))
            continue;
        out.push_back(w);
    }
    return out;
}

QString GalleryView::title() const
{
    return category_ ? rawValue(*category_) : QStringLiteral("All Widgets");
}

QString GalleryView::subtitle() const
{
    const size_t n = widgets().size();
    return QString::number(n) + QStringLiteral(" widget") + (n == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> GalleryView::bannerText() const
{
    if (!category_) return std::nullopt;
    switch (*category_) {
    case Category::reminders:
        if (links_ && links_->remindersConnected && !links_->remindersConnected())
            return QStringLiteral("Connect Reminders so these widgets show your real list.");
        break;
    case Category::calendars:
        if (links_ && links_->calendarConnected && !links_->calendarConnected())
            return QStringLiteral("Connect Calendar so these widgets show your real events.");
        break;
    case Category::weather:
        if (!WeatherProvider::myLocation())
            return QStringLiteral("Use your location so weather widgets are accurate \u2014 or pick a city per widget "
                                  "with Edit Widget.");
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::vector<WidgetGalleryCard*> GalleryView::visibleCards() const
{
    std::vector<WidgetGalleryCard*> out;
    const std::vector<CatalogWidget> shown = widgets();
    for (const CatalogWidget& w : shown)
        for (WidgetGalleryCard* c : cards_)
            if (c->widget().kind == w.kind) out.push_back(c);
    return out;
}

std::optional<QString> GalleryView::guideWidgetName() const
{
    if (!selectedKind_) return std::nullopt;
    for (const CatalogWidget& w : widgets())
        if (w.kind == *selectedKind_) return w.name;
    return std::nullopt;
}

WidgetGalleryCard* GalleryView::neighbour(const WidgetGalleryCard* from, Qt::Key key) const
{
    const std::vector<WidgetGalleryCard*> shown = visibleCards();
    const auto at = std::find(shown.begin(), shown.end(), from);
    if (at == shown.end() || columns_ <= 0) return nullptr;
    const qsizetype i = at - shown.begin();
    const qsizetype n = qsizetype(shown.size());
    qsizetype next = -1;
    switch (key) {
    case Qt::Key_Left:
        if (i % columns_ != 0) next = i - 1;
        break;
    case Qt::Key_Right:
        if (i % columns_ != columns_ - 1 && i + 1 < n) next = i + 1;
        break;
    case Qt::Key_Up:
        next = i - columns_;
        break;
    case Qt::Key_Down:
        next = i + columns_;
        break;
    default:
        break;
    }
    return next >= 0 && next < n ? shown[size_t(next)] : nullptr;
}

void GalleryView::openAddGuide()
{
    const std::optional<QString> name = guideWidgetName();
    auto* guide =
        new AddWidgetGuide(name, AddWidgetGuide::Placing::onThisDesktop(name ? selectedKind_ : std::nullopt), this);
    guide->setAttribute(Qt::WA_DeleteOnClose);
    guide->open();
}

void GalleryView::openHabitsManager()
{
    auto* sheet = new HabitsManagerView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void GalleryView::refresh()
{
    title_->setText(title());
    subtitle_->setText(subtitle());
    columns_ = 0; // forces the grid to be laid out again
    relayout();
}

void GalleryView::relayout()
{
    // Laid out once it shows, at the width it has then; until then no width is its own.
    if (!isVisible()) {
        columns_ = 0;
        return;
    }
    const int avail = std::max(0, scroll_->viewport()->width() - 2 * kGridPadding);
    const int columns = std::max(1, (avail + kGap) / (kMinColumn + kGap));
    if (columns == columns_) return;
    columns_ = columns;
    while (grid_->count() > 0)
        delete grid_->takeAt(0);
    for (WidgetGalleryCard* c : cards_)
        c->hide();
    const std::vector<WidgetGalleryCard*> shown = visibleCards();
    for (size_t i = 0; i < shown.size(); ++i) {
        grid_->addWidget(shown[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
        shown[i]->show();
        // Tab follows the grid: row by row, as the arrow keys do.
        if (i > 0) QWidget::setTabOrder(shown[i - 1], shown[i]);
    }
}

std::optional<QString> GalleryView::connectNote() const
{
    if (!category_ || !links_) return std::nullopt;
    switch (*category_) {
    case Category::reminders:
    case Category::calendars: {
        const auto& connected =
            *category_ == Category::reminders ? links_->remindersConnected : links_->calendarConnected;
        if (!connected || !connected()) return std::nullopt;
        // Access alone shows an empty list; say where the files are looked for.
        const QString root = CalendarStore::defaultRoot();
        if (QDirIterator(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories).hasNext())
            return std::nullopt;
        QString shown = root;
        const QString home = QDir::homePath();
        if (shown.startsWith(home + u'/')) shown.replace(0, home.size(), QStringLiteral("~"));
        return QStringLiteral("No calendar files yet: VELK reads the .ics files in %1 (one folder per calendar)")
            .arg(shown);
    }
    case Category::weather:
        if (!connectPressed_ || !bannerText()) return std::nullopt;
        if (links_->locationSourceAvailable && !links_->locationSourceAvailable())
            return QStringLiteral(
                "No location source: GeoClue does not answer on the system bus and VELK_NMEA_FILE is not set");
        // A source to ask that gave nothing: GeoClue's plug-in with no GeoClue answering, or a
        // refusal.
        if (links_->locationFailure)
            if (const std::optional<QString> why = links_->locationFailure())
                return QStringLiteral("No location: the location service gave none (%1). Pick a city per widget "
                                      "with Edit Widget.")
                    .arg(*why);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void GalleryView::refreshBanner()
{
    const std::optional<QString> text = bannerText();
    if (text && bannerLock_->pixmap().isNull())
        bannerLock_->setPixmap(symbolIcon(QStringLiteral("lock.shield"), palette().color(QPalette::PlaceholderText))
                                   .pixmap(QSize(16, 16), devicePixelRatioF()));
    bannerRow_->setVisible(text.has_value());
    bannerLabel_->setText(text.value_or(QString()));
    const std::optional<QString> note = connectNote();
    connectNote_->setVisible(note.has_value());
    connectNote_->setText(note.value_or(QString()));
}

void GalleryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void GalleryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshBanner();
    relayout();
}

} // namespace velk::app
