#include "platform/core/ProgramHelp.h"

namespace velk {

namespace {

constexpr qsizetype kWidth = 79;
constexpr qsizetype kTermColumn = 26;

// Words of `text` filled into lines of at most kWidth columns, each begun with `indent`; the
// first line's start is already `first` long (a term in front of it).
QString wrapped(const QString& text, const QString& indent, qsizetype first)
{
    QString out;
    qsizetype column = first;
    bool lineEmpty = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += QLatin1Char('\n') + indent;
            column = indent.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

QString entryLine(const QString& term, const QString& text)
{
    const QString indent(kTermColumn, QLatin1Char(' '));
    QString line = QStringLiteral("  ") + term;
    // A term too long for its column has its text on the lines below it.
    if (line.size() + 2 > kTermColumn)
        line += QLatin1Char('\n') + indent;
    else
        line += QString(kTermColumn - line.size(), QLatin1Char(' '));
    return line + wrapped(text, indent, kTermColumn) + QLatin1Char('\n');
}

QString sectionText(const HelpSection& section)
{
    QString out = QLatin1Char('\n') + section.heading + QStringLiteral(":\n");
    for (const auto& [term, text] : section.entries)
        out += entryLine(term, text);
    if (!section.text.isEmpty()) out += wrapped(section.text, QString(), 0) + QLatin1Char('\n');
    return out;
}

} // namespace

QString optionTerm(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString term = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) term += QLatin1Char(' ') + option.valueName();
    return term;
}

QString helpText(const QString& program, const ProgramHelp& help)
{
    QString out;
    for (qsizetype i = 0; i < help.synopsis.size(); ++i)
        out += (i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + program + QLatin1Char(' ') +
               help.synopsis[i] + QLatin1Char('\n');
    out += help.summary + QLatin1Char('\n');
    for (const QString& paragraph : help.description)
        out += QLatin1Char('\n') + wrapped(paragraph, QString(), 0) + QLatin1Char('\n');
    for (const HelpSection& section : help.before)
        out += sectionText(section);
    if (!help.options.isEmpty()) {
        HelpSection options{QStringLiteral("Options"), {}, {}};
        for (const QCommandLineOption& option : help.options)
            if (!(option.flags() & QCommandLineOption::HiddenFromHelp))
                options.entries.append({optionTerm(option), option.description()});
        out += sectionText(options);
    }
    for (const HelpSection& section : help.after)
        out += sectionText(section);
    return out;
}

QString versionText(const QString& program, const QString& version)
{
    return program + QLatin1Char(' ') + version + QLatin1Char('\n');
}

QString escapedControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Shows this help and exits."));
}

QCommandLineOption versionOption()
{
    return QCommandLineOption(QStringLiteral("version"), QStringLiteral("Shows the version and exits."));
}

} // namespace velk
