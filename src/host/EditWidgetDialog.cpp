#include "host/EditWidgetDialog.h"

#include "host/HostLog.h"
#include "host/Worker.h"
#include "platform/core/Date.h"
#include "platform/intents/IntentRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace velk::host {

namespace {

// Shows `text` under the entity box. The note wraps; a window counts only one line of it in its
// minimum height, so the form grows to the height its lines take at its width (and never
// shrinks here, should the user have made it larger).
void showNote(QLabel* note, const QString& text)
{
    note->setText(text);
    note->show();
    QWidget* form = note->window();
    if (!form->layout()) return;
    form->layout()->activate();
    const int needed = form->heightForWidth(form->width());
    if (needed > form->height()) form->resize(form->width(), needed);
}

// Fills `box` with entity options found on a worker; dropped when the box is gone by then.
// `note` says when what was typed could not be looked up, or matched nothing; what was typed
// stays in the box either way, and the choice stays the one made before.
void fillEntities(WorkerPool* pool, QComboBox* box, QLabel* note,
                  const std::shared_ptr<const intents::AnyEntityQuery>& query, const QString& text,
                  const QString& keepId)
{
    runOnWorker(
        pool, box,
        [query, text, keepId] {
            std::vector<intents::EntityOption> options =
                text.isEmpty() ? query->suggestedEntities() : query->entitiesMatching(text);
            if (!keepId.isEmpty())
                for (const auto& o : query->entitiesFor({keepId}))
                    options.insert(options.begin(), o);
            return options;
        },
        [box, note, text](WorkResult<std::vector<intents::EntityOption>> found) {
            if (!found.value) {
                // The box keeps what it had and what was typed; the user sees why nothing new came.
                qCWarning(lcHost).noquote() << "the choices could not be looked up:" << found.error;
                showNote(note, text.isEmpty()
                                   ? QStringLiteral("The choices could not be looked up: %1.").arg(found.error)
                                   : QStringLiteral("“%1” could not be looked up: %2. It stays here to try again; "
                                                    "OK keeps the choice made before.")
                                         .arg(text, found.error));
                return;
            }
            const auto& options = *found.value;
            if (!text.isEmpty() && options.empty()) {
                showNote(note, QStringLiteral("Nothing matches “%1”; OK keeps the choice made before.").arg(text));
            } else {
                note->hide();
            }
            const QString current = box->currentData().toString();
            const QString typed = box->lineEdit() ? box->lineEdit()->text() : QString();
            // What the user typed stays, also when the first suggestions come in after it.
            const bool keepTyped = box->lineEdit() && (!text.isEmpty() || typed != box->itemText(box->currentIndex()));
            box->blockSignals(true);
            box->clear();
            for (const auto& o : options)
                if (box->findData(o.id) < 0) box->addItem(o.title, o.id);
            const int i = box->findData(current);
            box->setCurrentIndex(i >= 0 ? i : (options.empty() ? -1 : 0));
            if (keepTyped) box->lineEdit()->setText(typed);
            box->blockSignals(false);
        });
}

} // namespace

EditWidgetDialog::EditWidgetDialog(const timeline::WidgetDefinition& widget, const QJsonObject& values,
                                   WorkerPool* pool, QWidget* parent)
    : QDialog(parent), pool_(pool), initial_(values)
{
    setWindowTitle(QStringLiteral("Edit %1").arg(widget.displayName()));
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(widget.description()));
    const auto description = intents::IntentRegistry::shared().description(widget.configurationIntent());
    if (description)
        for (const auto& p : description->parameters)
            addField(p, values.value(p.name));
    if (readers_.empty()) form->addRow(new QLabel(QStringLiteral("This widget has nothing to set.")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void EditWidgetDialog::addField(const intents::ParameterDescription& p, const QJsonValue& value)
{
    auto* form = static_cast<QFormLayout*>(layout());
    QWidget* field = nullptr;
    std::function<QJsonValue()> read;
    if (p.type == QLatin1String("enum")) {
        auto* box = new QComboBox;
        if (p.optional) box->addItem(QStringLiteral("—"), QString());
        for (const auto& c : p.cases)
            box->addItem(c.title, c.raw);
        box->setCurrentIndex(std::max(0, box->findData(value.toString())));
        read = [box, optional = p.optional]() -> QJsonValue {
            const QString raw = box->currentData().toString();
            if (optional && raw.isEmpty()) return QJsonValue(QJsonValue::Null);
            return raw;
        };
        field = box;
    } else if (p.type == QLatin1String("entity")) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("entityBox"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // What a search found wrong, under the box; hidden while there is nothing to say.
        auto* note = new QLabel;
        note->setObjectName(QStringLiteral("lookupNote"));
        note->setWordWrap(true);
        note->hide();
        column->addWidget(box);
        column->addWidget(note);
        const QString id = value.toString();
        if (!id.isEmpty()) box->addItem(id, id);
        if (p.entityQuery) {
            fillEntities(pool_, box, note, p.entityQuery, {}, id);
            // A pause in typing searches; every keystroke would flood a network query.
            auto* debounce = new QTimer(box);
            debounce->setSingleShot(true);
            debounce->setInterval(350);
            connect(box->lineEdit(), &QLineEdit::textEdited, debounce, qOverload<>(&QTimer::start));
            connect(debounce, &QTimer::timeout, box, [this, box, note, q = p.entityQuery] {
                fillEntities(pool_, box, note, q, box->lineEdit()->text(), {});
            });
        }
        read = [box, optional = p.optional, id]() -> QJsonValue {
            const QString chosen = box->currentData().toString();
            if (!chosen.isEmpty()) return chosen;
            return optional && id.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(id);
        };
        field = holder;
    } else if (p.type == QLatin1String("bool")) {
        auto* box = new QCheckBox;
        box->setChecked(value.toBool());
        read = [box] { return QJsonValue(box->isChecked()); };
        field = box;
    } else if (p.type == QLatin1String("integer") || p.type == QLatin1String("number")) {
        auto* spin = new QDoubleSpinBox;
        const bool integer = p.type == QLatin1String("integer");
        spin->setDecimals(integer ? 0 : 3);
        spin->setRange(-1e12, 1e12);
        spin->setValue(value.toDouble());
        read = [spin, integer]() -> QJsonValue {
            return integer ? QJsonValue(qint64(spin->value())) : QJsonValue(spin->value());
        };
        field = spin;
    } else if (p.type == QLatin1String("date")) {
        auto* edit = new QDateTimeEdit;
        edit->setCalendarPopup(true);
        edit->setDateTime((value.isDouble() ? Date(value.toDouble()) : Date()).toQDateTime().toLocalTime());
        read = [edit] { return QJsonValue(Date::fromQDateTime(edit->dateTime()).sinceReference); };
        field = edit;
    } else {
        auto* edit = new QLineEdit(value.toString());
        read = [edit] { return QJsonValue(edit->text()); };
        field = edit;
    }
    form->addRow(p.title, field);
    readers_.emplace_back(p.name, std::move(read));
}

QJsonObject EditWidgetDialog::values() const
{
    QJsonObject out = initial_;
    for (const auto& [name, read] : readers_) {
        const QJsonValue v = read();
        if (v.isNull())
            out.remove(name);
        else
            out.insert(name, v);
    }
    return out;
}

} // namespace velk::host
