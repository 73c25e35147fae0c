#include "app/screens/NotesRows.h"

#include "app/screens/SecondaryText.h"
#include "app/screens/SymbolIcon.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velk::app {

namespace {

QTextOption textOption()
{
    // A word longer than the row breaks inside rather than running off its edge.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

// Laid out line by line as QPainter::drawText lays it out with the same option (line breaks
// kept, the font's leading between lines), so what is measured is what is drawn.
int WrappedText::heightFor(const QString& text, const QFont& font, int width)
{
    if (text.isEmpty()) return 0;
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font);
    layout.setTextOption(textOption());
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return std::max(0, int(std::ceil(height)));
}

WrappedText::WrappedText(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappedText::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return heightFor(text(), font(), width - m.left() - m.right()) + m.top() + m.bottom();
}

QSize WrappedText::sizeHint() const
{
    const int width = std::max(QLabel::sizeHint().width(), 1);
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + 1, heightForWidth(m.left() + m.right() + 1)};
}

void WrappedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(QRectF(contentsRect()), text(), textOption());
}

NoteRow::NoteRow(NotesList* list, QWidget* parent) : QWidget(parent), list_(list)
{
    setObjectName(QStringLiteral("noteRow"));
    text_ = new WrappedText(this);
    text_->setObjectName(QStringLiteral("noteText"));
    text_->setFont(list->textFont_);
    edited_ = new QLabel(this);
    edited_->setObjectName(QStringLiteral("noteEdited"));
    edited_->setFont(list->editedFont_);
    edited_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    makeSecondary(edited_);
    pin_ = new QToolButton(this);
    pin_->setObjectName(QStringLiteral("pin"));
    pin_->setAutoRaise(true);
    delete_ = new QToolButton(this);
    delete_->setObjectName(QStringLiteral("delete"));
    delete_->setAutoRaise(true);
    delete_->setIcon(list->trashIcon_);
    delete_->setAccessibleName(QStringLiteral("Delete"));
    // The row's note is read when the button is pressed: a row is rebound as the list changes.
    connect(pin_, &QToolButton::clicked, this, [this] {
        const NoteItem note = note_;
        emit list_->pinClicked(note);
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        const NoteItem note = note_;
        emit list_->deleteClicked(note);
    });
}

void NoteRow::bind(const NoteItem& note, qsizetype index)
{
    index_ = index;
    if (!bound_ || note.text != note_.text) {
        text_->setText(note.text);
        // Which note a button acts on, for those who cannot see the row.
        pin_->setAccessibleDescription(note.text);
        delete_->setAccessibleDescription(note.text);
    }
    if (!bound_ || note.edited != note_.edited) edited_->setText(list_->editedFormat_.string(note.edited));
    if (!bound_ || note.pinned != note_.pinned) {
        pin_->setProperty("pinned", note.pinned);
        pin_->setIcon(note.pinned ? list_->pinnedIcon_ : list_->pinIcon_);
        pin_->setToolTip(note.pinned ? QStringLiteral("Unpin")
                                     : QStringLiteral("Pin \u2014 pinned notes show in the Pinned widget"));
        pin_->setAccessibleName(note.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    }
    note_ = note;
    bound_ = true;
}

void NoteRow::resizeEvent(QResizeEvent*)
{
    // The text's column, then 10 points, the pin, 10 points, the delete button; all at the top,
    // padded 4 points above and below.
    const QSize button = list_->buttonSize_;
    const int deleteX = width() - button.width();
    const int pinX = deleteX - NotesList::kRowSpacing - button.width();
    const int column = std::max(0, pinX - NotesList::kRowSpacing);
    delete_->setGeometry(QRect(QPoint(deleteX, NotesList::kRowPadding), button));
    pin_->setGeometry(QRect(QPoint(pinX, NotesList::kRowPadding), button));
    const int textH = WrappedText::heightFor(note_.text, list_->textFont_, column);
    text_->setGeometry(0, NotesList::kRowPadding, column, textH);
    edited_->setGeometry(0, NotesList::kRowPadding + textH + NotesList::kColumnSpacing, column, list_->editedHeight_);
}

NotesList::NotesList(const QString& emptyText, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("notesList"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own in the Tab order (it has no name to read out): Tab goes from the text
    // field straight to the rows' buttons, and the list scrolls to the one focused.
    setFocusPolicy(Qt::NoFocus);
    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("notesCanvas"));
    empty_ = new QLabel(emptyText, canvas_);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setWordWrap(true);
    QFont emptyFont = font();
    emptyFont.setPixelSize(12);
    empty_->setFont(emptyFont);
    makeSecondary(empty_);
    setWidget(canvas_);

    textFont_ = font();
    textFont_.setPixelSize(13);
    editedFont_ = font();
    editedFont_.setPixelSize(10);
    editedHeight_ = QFontMetrics(editedFont_).height();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    pinIcon_ = symbolIcon(QStringLiteral("pin"), secondary);
    pinnedIcon_ = symbolIcon(QStringLiteral("pin.fill"), QColor(255, 179, 71));
    trashIcon_ = symbolIcon(QStringLiteral("trash"), secondary);
    {
        QToolButton probe;
        probe.setAutoRaise(true);
        probe.setIcon(trashIcon_);
        buttonSize_ = probe.sizeHint();
    }
    // An abbreviated date and the time without seconds, in the user's locale.
    editedFormat_.setDateStyle(DateFormatter::Style::mediumStyle);
    editedFormat_.setTimeStyle(DateFormatter::Style::shortStyle);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    measure();
    placeRows();
}

int NotesList::textWidth() const
{
    return measuredWidth_ - 2 * kMarginSide - 2 * buttonSize_.width() - 2 * kRowSpacing;
}

int NotesList::rowHeight(const QString& text)
{
    if (const auto it = heightByText_.constFind(text); it != heightByText_.constEnd()) return *it;
    const int column = WrappedText::heightFor(text, textFont_, textWidth()) + kColumnSpacing + editedHeight_;
    const int height = std::max(column, buttonSize_.height()) + 2 * kRowPadding;
    heightByText_.insert(text, height);
    return height;
}

void NotesList::measure()
{
    const int frame = 2 * frameWidth();
    const int outerWidth = width() - frame;
    const int outerHeight = height() - frame;
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const auto layOut = [&](int viewportWidth) {
        if (viewportWidth != measuredWidth_) {
            heightByText_.clear();
            measuredWidth_ = viewportWidth;
        }
        tops_.resize(size_t(notes_.size()) + 1);
        int y = kMarginTop;
        for (qsizetype i = 0; i < notes_.size(); ++i) {
            tops_[size_t(i)] = y;
            y += rowHeight(notes_[i].text);
        }
        tops_.back() = y;
        return y + kMarginBottom;
    };
    // The bar is needed when the rows overflow at the full width; a narrower column is never
    // shorter, so they overflow beside the bar too. Plainly too many rows skip the first try.
    const int leastRow =
        std::max(QFontMetrics(textFont_).height() + kColumnSpacing + editedHeight_, buttonSize_.height()) +
        2 * kRowPadding;
    bool bar = kMarginTop + notes_.size() * qsizetype(leastRow) > outerHeight;
    int total = layOut(bar ? outerWidth - barWidth : outerWidth);
    if (!bar && total > outerHeight) {
        bar = true;
        total = layOut(outerWidth - barWidth);
    }
    setVerticalScrollBarPolicy(bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    empty_->setVisible(notes_.isEmpty());
    if (notes_.isEmpty()) {
        const int emptyWidth = std::max(0, measuredWidth_ - 2 * kMarginSide);
        const int emptyHeight = empty_->heightForWidth(emptyWidth);
        empty_->setGeometry(kMarginSide, kMarginTop, emptyWidth, emptyHeight);
        total = kMarginTop + emptyHeight + kMarginBottom;
    }
    canvas_->resize(measuredWidth_, std::max(total, outerHeight));
}

void NotesList::setNotes(const QList<NoteItem>& notes)
{
    notes_ = notes;
    measure();
    placeRows();
}

NoteRow* NotesList::focusedRow() const
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* row = qobject_cast<NoteRow*>(w)) return live_.contains(row) ? row : nullptr;
    return nullptr;
}

void NotesList::placeRows()
{
    const int frame = 2 * frameWidth();
    const int top = verticalScrollBar()->value();
    const int bottom = top + height() - frame;
    // Rows whose span meets [top, bottom).
    const auto firstAfter = [&](int y) {
        return qsizetype(std::upper_bound(tops_.begin(), tops_.end() - 1, y) - tops_.begin());
    };
    const qsizetype first = std::max<qsizetype>(0, firstAfter(top) - 1);
    const qsizetype end = std::min<qsizetype>(notes_.size(), firstAfter(bottom - 1));
    std::vector<qsizetype> wanted;
    for (qsizetype i = first; i < end; ++i)
        wanted.push_back(i);
    // The row holding the focus stays, wherever its note went, so the focus is not lost to a
    // scroll or a change.
    if (NoteRow* focused = focusedRow()) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < notes_.size() && at < 0; ++i)
            if (notes_[i].id == focused->note_.id && notes_[i].text == focused->note_.text) at = i;
        if (at >= 0 && (at < first || at >= end)) wanted.push_back(at);
    }

    // Rows that still show the same note keep it; the others are rebound or put aside.
    QList<NoteRow*> reusable = live_;
    live_.clear();
    std::vector<qsizetype> unmatched;
    for (qsizetype i : wanted) {
        const NoteItem& n = notes_[i];
        const auto same = std::find_if(reusable.begin(), reusable.end(),
                                       [&](NoteRow* r) { return r->note_.id == n.id && r->note_.text == n.text; });
        if (same == reusable.end()) {
            unmatched.push_back(i);
            continue;
        }
        NoteRow* row = *same;
        reusable.erase(same);
        row->bind(n, i);
        live_.append(row);
    }
    spare_ += reusable;
    for (qsizetype i : unmatched) {
        NoteRow* row = spare_.isEmpty() ? new NoteRow(this, canvas_) : spare_.takeLast();
        row->bind(notes_[i], i);
        live_.append(row);
    }
    for (NoteRow* row : std::as_const(spare_))
        row->hide();
    const int rowWidth = std::max(0, measuredWidth_ - 2 * kMarginSide);
    for (NoteRow* row : std::as_const(live_)) {
        const size_t i = size_t(row->index_);
        row->setGeometry(kMarginSide, tops_[i], rowWidth, tops_[i + 1] - tops_[i]);
        row->show();
    }
}

QList<NoteRow*> NotesList::rows() const
{
    QList<NoteRow*> rows = live_;
    std::sort(rows.begin(), rows.end(), [](NoteRow* a, NoteRow* b) { return a->index_ < b->index_; });
    return rows;
}

NoteRow* NotesList::showRow(qsizetype index)
{
    if (index < 0 || index >= notes_.size()) return nullptr;
    const int top = tops_[size_t(index)];
    const int bottom = tops_[size_t(index) + 1];
    QScrollBar* bar = verticalScrollBar();
    const int view = height() - 2 * frameWidth();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + view)
        bar->setValue(bottom - view);
    placeRows();
    for (NoteRow* row : std::as_const(live_))
        if (row->index_ == index) return row;
    return nullptr;
}

void NotesList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    measure();
    placeRows();
}

bool NotesList::focusNextPrevChild(bool next)
{
    NoteRow* row = focusedRow();
    if (row && moveFocus(row, next)) return true;
    return QScrollArea::focusNextPrevChild(next);
}

bool NotesList::moveFocus(NoteRow* from, bool next)
{
    // Rows are made out of order as they scroll in, so the focus chain does not follow the
    // list: Tab walks pin, delete, the next row's pin, and so on, bringing each row into view.
    QWidget* focused = QApplication::focusWidget();
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (next && focused == from->pin_) {
        from->delete_->setFocus(reason);
        return true;
    }
    if (!next && focused == from->delete_) {
        from->pin_->setFocus(reason);
        return true;
    }
    const qsizetype to = from->index_ + (next ? 1 : -1);
    if (to >= 0 && to < notes_.size()) {
        NoteRow* target = showRow(to);
        if (!target) return false;
        (next ? target->pin_ : target->delete_)->setFocus(reason);
        return true;
    }
    // Past either end: the first widget outside the list, in the window's own order.
    for (QWidget* w = focused;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == focused) return false;
        if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
        w->setFocus(reason);
        return true;
    }
}

} // namespace velk::app
