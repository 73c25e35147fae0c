/*
 * A dialog base that builds a sheet as one column: a header with the title and a default "Done"
 * button, a rule, then whatever subclasses append in call order, such as an input row with a
 * disabled "Add" button and a scrolling list of rows above an empty-state label. addRowList must
 * run before clearRows, insertRow or showEmptyText, since it creates the rows layout and the label
 * they use.
 */
#include "app/screens/ManagerSheet.h"

#include "app/screens/SecondaryText.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velk::app {

ManagerSheet::ManagerSheet(const QString& objectName, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFixedSize(size);
    sheet_ = new QVBoxLayout(this);
    sheet_->setContentsMargins(0, 0, 0, 0);
    sheet_->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 16, 16, 16);
    auto* heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 13px;"));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    // "Done" is the default button, so Return anywhere in the dialog accepts it unless a field
    // consumes the key.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(done);
    sheet_->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    sheet_->addWidget(line);
    // Escape closes every dialog; Ctrl+W as well, as it closes Settings.
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    // The action belongs to the dialog, so its shortcut works while any widget in the sheet has
    // focus.
    addAction(close);
}

QPushButton* ManagerSheet::addInputRow(QWidget* field, Qt::Alignment alignment)
{
    auto* input = new QHBoxLayout();
    input->setContentsMargins(16, 16, 16, 16);
    input->setSpacing(8);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("add"));
    // Not auto-default, so focusing "Add" does not take Return away from "Done"; the caller
    // enables it.
    add->setAutoDefault(false);
    add->setEnabled(false);
    input->addWidget(field, 1, alignment);
    input->addWidget(add, 0, alignment);
    sheet_->addLayout(input);
    return add;
}

void ManagerSheet::addRowList(const QString& emptyText, bool wrapEmptyText)
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes through the rows' buttons; the area follows the focus by itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    rowsHost_ = new QWidget(scroll);
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(16, 4, 16, 8);
    rows_->setSpacing(0);
    empty_ = new QLabel(emptyText, rowsHost_);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setWordWrap(wrapEmptyText);
    empty_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    makeSecondary(empty_);
    rows_->addWidget(empty_);
    // At rest the layout holds exactly the empty label and this stretch; rows are inserted ahead
    // of both.
    rows_->addStretch(1);
    scroll->setWidget(rowsHost_);
    sheet_->addWidget(scroll, 1);
}

void ManagerSheet::clearRows()
{
    // Rows come before the empty line and the closing stretch.
    while (rows_->count() > 2) {
        // Items are always taken from the front until only the label and stretch remain, deleting
        // each row widget with its item.
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    rowCount_ = 0;
}

void ManagerSheet::insertRow(QWidget* row)
{
    // Inserting at rowCount_ keeps rows in insertion order above the label: with two rows, the
    // third goes to index 2 and the label moves to 3.
    rows_->insertWidget(rowCount_++, row);
}

void ManagerSheet::showEmptyText(bool shown)
{
    empty_->setVisible(shown);
}

} // namespace velk::app
