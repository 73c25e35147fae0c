// velk-defaults: inspect and seed the defaults that the VELK processes share. `velk-defaults
// --help` says how; its man page is made from that text.
#include "platform/core/Defaults.h"
#include "platform/core/GroupContainer.h"
#include "platform/core/ProgramHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

using velk::Defaults;

namespace {

constexpr int kDone = 0;
constexpr int kAbsent = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;

const char* const kUsageText =
    "usage: velk-defaults [--suite NAME | --standard APP] "
    "(read KEY | write KEY (--json TEXT | --int N | --bool true|false | --string S) | delete KEY | list)";

int usage(const QString& why)
{
    std::fprintf(stderr, "velk-defaults: %s\n%s\n", qPrintable(velk::escapedControls(why)), kUsageText);
    return kUsage;
}

struct Options {
    QCommandLineOption suite{QStringLiteral("suite"),
                             QStringLiteral("The suite to use (default: the app group's, the one the VELK programs "
                                            "share)."),
                             QStringLiteral("NAME")};
    QCommandLineOption standard{QStringLiteral("standard"),
                                QStringLiteral("The standard defaults of the application APP instead of a suite."),
                                QStringLiteral("APP")};
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("write: stores TEXT, any JSON value, as data."),
                            QStringLiteral("TEXT")};
    QCommandLineOption integer{QStringLiteral("int"), QStringLiteral("write: stores the whole number N."),
                               QStringLiteral("N")};
    QCommandLineOption boolean{QStringLiteral("bool"), QStringLiteral("write: stores true or false."),
                               QStringLiteral("true|false")};
    QCommandLineOption string{QStringLiteral("string"), QStringLiteral("write: stores the text S."),
                              QStringLiteral("S")};
    QCommandLineOption help = velk::helpOption();
    QCommandLineOption version = velk::versionOption();

    QList<QCommandLineOption> all() const { return {suite, standard, json, integer, boolean, string, help, version}; }
};

velk::ProgramHelp programHelp(const Options& options)
{
    using velk::HelpSection;
    velk::ProgramHelp help;
    help.synopsis = {QStringLiteral("[--suite NAME | --standard APP] read KEY"),
                     QStringLiteral("[--suite NAME | --standard APP] write KEY VALUE-OPTION"),
                     QStringLiteral("[--suite NAME | --standard APP] delete KEY"),
                     QStringLiteral("[--suite NAME | --standard APP] list")};
    help.summary = QStringLiteral("inspect and seed the state the VELK programs share");
    help.description = {
        QStringLiteral("velk-defaults reads, writes and deletes the values of a defaults store of VELK: a suite "
                       "(an SQLite file under $XDG_DATA_HOME/velk/) or an application's standard defaults. The "
                       "widgets, their host and the app read the shared suite, so a value written here shows in "
                       "them at their next reload. Only write makes a store: read, list and delete leave one that does "
                       "not exist as it is (it has no values).")};
    help.before = {HelpSection{
        QStringLiteral("Commands"),
        {{QStringLiteral("read KEY"), QStringLiteral("Prints the value: data as its JSON text (base64: and the bytes "
                                                     "when it is not JSON), numbers, true or false, text.")},
         {QStringLiteral("write KEY VALUE-OPTION"),
          QStringLiteral("Stores the value given with exactly one of --json, --int, --bool "
                         "and --string.")},
         {QStringLiteral("delete KEY"), QStringLiteral("Removes the key.")},
         {QStringLiteral("list"), QStringLiteral("Every key, its kind and its value, one a line, separated by "
                                                 "tabs.")}},
        {}}};
    help.options = options.all();
    help.after = {HelpSection{QStringLiteral("Environment"),
                              {{QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("The folder whose velk/ subfolder holds the stores (default: "
                                               "~/.local/share).")}},
                              {}},
                  HelpSection{QStringLiteral("Exit status"),
                              {{QStringLiteral("0"), QStringLiteral("Done.")},
                               {QStringLiteral("1"), QStringLiteral("read: the key has no value.")},
                               {QStringLiteral("2"), QStringLiteral("The command line is not one of the above.")},
                               {QStringLiteral("3"), QStringLiteral("The store cannot be opened, read or written.")}},
                              {}}};
    return help;
}

int failed(const QString& why)
{
    std::fprintf(stderr, "velk-defaults: %s\n", qPrintable(velk::escapedControls(why)));
    return kFailed;
}

// What to say when an access failed: the store's reason, which names the key and the file, or
// what was attempted when it gave none.
QString because(const QString& what)
{
    const QString reason = Defaults::lastError();
    return reason.isEmpty() ? what : reason;
}

void printLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// Any JSON value, scalars included: QJsonDocument only takes an object or an array at the top,
// so the text is checked as the one element of an array.
bool isJson(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "\n]", &error);
    return error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1;
}

// How a stored value is shown: data as its JSON text (or base64 when it is not JSON), the
// others as they are. Nothing when it cannot be read (Defaults::lastError() says why).
QString shownText(const Defaults& store, const QString& key, Defaults::Kind kind);

std::optional<QString> shown(const Defaults& store, const QString& key, Defaults::Kind kind)
{
    QString text = shownText(store, key, kind);
    if (!Defaults::lastError().isEmpty()) return std::nullopt;
    return text;
}

QString shownText(const Defaults& store, const QString& key, Defaults::Kind kind)
{
    switch (kind) {
    case Defaults::Kind::data: {
        const QByteArray bytes = store.data(key).value_or(QByteArray());
        if (isJson(bytes)) return QString::fromUtf8(bytes);
        return QStringLiteral("base64:") + QString::fromLatin1(bytes.toBase64());
    }
    case Defaults::Kind::integer:
        return QString::number(store.integer(key));
    case Defaults::Kind::boolean:
        return store.boolean(key) ? QStringLiteral("true") : QStringLiteral("false");
    case Defaults::Kind::string:
        return store.string(key).value_or(QString());
    }
    return {};
}

int run(const QStringList& args)
{
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // The program's name first, as QCommandLineParser expects it.
    const bool parsed = parser.parse(QStringList{QStringLiteral("velk-defaults")} + args);
    // --help and --version answer whatever else is there, and open no store.
    if (parser.isSet(options.help)) {
        std::fputs(qPrintable(velk::helpText(QStringLiteral("velk-defaults"), programHelp(options))), stdout);
        return kDone;
    }
    if (parser.isSet(options.version)) {
        std::fputs(qPrintable(velk::versionText(QStringLiteral("velk-defaults"), QStringLiteral(VELK_VERSION))),
                   stdout);
        return kDone;
    }
    if (!parsed) return usage(parser.errorText());
    std::optional<QString> suite;
    std::optional<QString> standardApp;
    if (parser.isSet(options.suite)) suite = parser.value(options.suite);
    if (parser.isSet(options.standard)) standardApp = parser.value(options.standard);
    if (suite && standardApp) return usage(QStringLiteral("--suite and --standard exclude each other"));
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return usage(QStringLiteral("no command"));
    const QString& command = positional.first();
    const QStringList rest = positional.mid(1);

    const auto expect = [&](qsizetype n) { return rest.size() == n; };
    if ((command == QLatin1String("read") || command == QLatin1String("delete")) && !expect(1))
        return usage(command + QStringLiteral(" takes one KEY"));
    if (command == QLatin1String("list") && !expect(0)) return usage(QStringLiteral("list takes no arguments"));
    if (command != QLatin1String("read") && command != QLatin1String("delete") && command != QLatin1String("list") &&
        command != QLatin1String("write"))
        return usage(QStringLiteral("unknown command ") + command);
    // The value options go with write, exactly one of them.
    QStringList kinds;
    for (const QCommandLineOption* option : {&options.json, &options.integer, &options.boolean, &options.string})
        if (parser.isSet(*option)) kinds << option->names().first();
    if (command == QLatin1String("write") && (!expect(1) || kinds.size() != 1))
        return usage(QStringLiteral("write takes KEY and one of --json, --int, --bool, --string with its value"));
    if (command != QLatin1String("write") && !kinds.isEmpty())
        return usage(QStringLiteral("--%1 goes with write only").arg(kinds.first()));
    // No program reads a value without a name; one written under it could only be listed.
    if (command == QLatin1String("write") && rest[0].isEmpty()) return usage(QStringLiteral("write needs a KEY"));

    // Check the value before the store is opened, so bad usage never creates a file.
    const QString kindOption = kinds.isEmpty() ? QString() : QStringLiteral("--") + kinds.first();
    const QString valueText = kinds.isEmpty() ? QString() : parser.value(kinds.first());
    qint64 number = 0;
    if (kindOption == QLatin1String("--json")) {
        if (!isJson(valueText.toUtf8())) return usage(QStringLiteral("--json needs valid JSON"));
    } else if (kindOption == QLatin1String("--int")) {
        bool ok = false;
        number = valueText.toLongLong(&ok);
        if (!ok) return usage(QStringLiteral("--int needs a whole number"));
    } else if (kindOption == QLatin1String("--bool")) {
        if (valueText != QLatin1String("true") && valueText != QLatin1String("false"))
            return usage(QStringLiteral("--bool needs true or false"));
    }

    // The name becomes a file name in the data folder: "..", "." or a path would land
    // somewhere else.
    if (standardApp && !velk::GroupContainer::isPlainName(*standardApp))
        return usage(QStringLiteral("--standard needs an application name that can stand as a file name"));
    // Only a write makes a store: one that is not there holds no value, lists nothing and has
    // nothing to delete.
    const QString storeName = standardApp ? *standardApp : suite.value_or(Defaults::kAppGroupSuite);
    if (command != QLatin1String("write") && velk::GroupContainer::isPlainName(storeName)) {
        const QString file = Defaults::fileOf(storeName);
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 && errno == ENOENT) {
            if (command != QLatin1String("read")) return kDone;
            std::fprintf(stderr, "velk-defaults: no value for %s (there is no store %s yet)\n",
                         qPrintable(velk::escapedControls(rest[0])), qPrintable(file));
            return kAbsent;
        }
    }

    std::optional<Defaults> opened;
    if (standardApp) {
        QCoreApplication::setApplicationName(*standardApp);
        opened = Defaults::standard();
        if (opened->path().isEmpty())
            return failed(QStringLiteral("cannot open the standard defaults of ") + *standardApp);
    } else {
        const QString name = suite.value_or(Defaults::kAppGroupSuite);
        opened = Defaults::suite(name);
        if (!opened) return failed(QStringLiteral("cannot open suite ") + name);
    }
    Defaults& store = *opened;

    if (command == QLatin1String("list")) {
        // Every row that can be read is listed; any that cannot makes the list fail, so a
        // damaged file never passes for a short one.
        int status = kDone;
        const QStringList keys = store.keys();
        if (!Defaults::lastError().isEmpty()) status = failed(because(QStringLiteral("cannot list every key")));
        for (const QString& key : keys) {
            const auto kind = store.kind(key);
            std::optional<QString> text = kind ? shown(store, key, *kind) : std::nullopt;
            if (!text) {
                // Absent: removed meanwhile, or a row this tool does not know.
                if (!Defaults::lastError().isEmpty()) status = failed(because(QStringLiteral("cannot read ") + key));
                continue;
            }
            printLine(key + QLatin1Char('\t') + Defaults::kindName(*kind) + QLatin1Char('\t') + *text);
        }
        return status;
    }
    const QString& key = rest[0];
    if (command == QLatin1String("read")) {
        const auto kind = store.kind(key);
        std::optional<QString> text = kind ? shown(store, key, *kind) : std::nullopt;
        if (!text && !Defaults::lastError().isEmpty()) return failed(because(QStringLiteral("cannot read ") + key));
        if (!text) {
            std::fprintf(stderr, "velk-defaults: no value for %s\n", qPrintable(velk::escapedControls(key)));
            return kAbsent;
        }
        printLine(*text);
        return kDone;
    }
    if (command == QLatin1String("delete"))
        return store.remove(key) ? kDone : failed(because(QStringLiteral("cannot delete ") + key));

    bool ok = false;
    if (kindOption == QLatin1String("--json"))
        ok = store.setData(key, valueText.toUtf8());
    else if (kindOption == QLatin1String("--int"))
        ok = store.setInteger(key, number);
    else if (kindOption == QLatin1String("--bool"))
        ok = store.setBool(key, valueText == QLatin1String("true"));
    else
        ok = store.setString(key, valueText);
    return ok ? kDone : failed(because(QStringLiteral("cannot write ") + key));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velk-defaults"));
    return run(app.arguments().mid(1));
}
