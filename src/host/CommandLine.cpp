#include "host/CommandLine.h"

#include "platform/core/ProgramHelp.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace velk::host {

namespace {

// Every option of every command, as QCommandLineParser reads them; which command takes which
// is checked after parsing (optionsOf), so that a misplaced option gets a message naming its
// command.
struct Options {
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("render, tree: the size in points (default: the family's design size)."),
                            QStringLiteral("WxH")};
    QCommandLineOption scale{QStringLiteral("scale"), QStringLiteral("render, tree: pixels per point (default 1)."),
                             QStringLiteral("N")};
    QCommandLineOption now{QStringLiteral("now"),
                           QStringLiteral("render, tree, timeline: the moment to draw, such as "
                                          "2025-03-07T09:30:00Z (default: now)."),
                           QStringLiteral("ISO-8601")};
    QCommandLineOption config{QStringLiteral("config"),
                              QStringLiteral("render, tree, timeline: values of the widget's configuration, as a "
                                             "JSON object."),
                              QStringLiteral("JSON")};
    QCommandLineOption mode{QStringLiteral("mode"),
                            QStringLiteral("render, tree: which answer of the provider is drawn (default "
                                           "timeline)."),
                            QStringLiteral("placeholder|snapshot|preview|timeline")};
    QCommandLineOption entry{QStringLiteral("entry"),
                             QStringLiteral("render, tree: the timeline entry to draw (default 0)."),
                             QStringLiteral("N")};
    QCommandLineOption scheme{QStringLiteral("scheme"), QStringLiteral("render, tree: the appearance (default dark)."),
                              QStringLiteral("dark|light")};
    QCommandLineOption rendering{QStringLiteral("rendering"),
                                 QStringLiteral("render, tree: full colour or tinted (default full)."),
                                 QStringLiteral("full|tinted")};
    QCommandLineOption output{QStringLiteral("o"), QStringLiteral("render: the PNG file to write."),
                              QStringLiteral("FILE.png")};
    QCommandLineOption param{QStringLiteral("param"),
                             QStringLiteral("run-intent: a parameter of the action; VALUE is JSON, or else text. "
                                            "May be given more than once."),
                             QStringLiteral("NAME=VALUE")};
    QCommandLineOption listIntents{QStringLiteral("list"),
                                   QStringLiteral("run-intent: lists the action types instead of running one: "
                                                  "type, title and parameters, separated by tabs.")};
    QCommandLineOption help = helpOption();
    QCommandLineOption version = versionOption();

    QList<QCommandLineOption> values() const
    {
        return {size, scale, now, config, mode, entry, scheme, rendering, output, param, listIntents};
    }
    QList<QCommandLineOption> all() const { return values() + QList<QCommandLineOption>{help, version}; }
};

// An option as it is typed: "--size", "-o".
QString typed(const QCommandLineOption& option)
{
    const QString name = option.names().first();
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

const QSet<QString> kRenderOptions = {"--size", "--scale", "--now",    "--config",
                                      "--mode", "--entry", "--scheme", "--rendering"};

QSet<QString> optionsOf(Verb verb)
{
    switch (verb) {
    case Verb::render:
        return kRenderOptions + QSet<QString>{"-o"};
    case Verb::tree:
        return kRenderOptions;
    case Verb::timeline:
        return {"--config", "--now"};
    case Verb::runIntent:
        return {"--param", "--list"};
    case Verb::help:
    case Verb::version:
    case Verb::list:
    case Verb::host:
    case Verb::add:
    case Verb::remove:
    case Verb::placed:
    case Verb::quit:
        return {};
    }
    return {};
}

std::optional<Verb> verbNamed(const QString& name)
{
    if (name == "list") return Verb::list;
    if (name == "render") return Verb::render;
    if (name == "tree") return Verb::tree;
    if (name == "timeline") return Verb::timeline;
    if (name == "run-intent") return Verb::runIntent;
    if (name == "add") return Verb::add;
    if (name == "remove") return Verb::remove;
    if (name == "placed") return Verb::placed;
    if (name == "quit") return Verb::quit;
    if (name == "help") return Verb::help;
    return std::nullopt;
}

std::optional<qreal> positiveNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

// Applies one option's value; answers the error, or an empty string.
QString apply(HostCommand& c, const QString& option, const QString& value)
{
    if (option == "--size") {
        const QStringList parts = value.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        const auto w = parts.size() == 2 ? positiveNumber(parts[0]) : std::nullopt;
        const auto h = parts.size() == 2 ? positiveNumber(parts[1]) : std::nullopt;
        if (!w || !h)
            return QStringLiteral("--size wants WIDTHxHEIGHT in points, such as 344x160, not \"%1\"").arg(value);
        c.size = QSizeF(*w, *h);
    } else if (option == "--scale") {
        const auto s = positiveNumber(value);
        if (!s) return QStringLiteral("--scale wants a positive number, such as 2, not \"%1\"").arg(value);
        c.scale = *s;
    } else if (option == "--now") {
        const QDateTime t = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (!t.isValid())
            return QStringLiteral("--now wants an ISO-8601 date and time, such as 2025-03-07T09:30:00Z, not \"%1\"")
                .arg(value);
        c.now = Date::fromQDateTime(t);
    } else if (option == "--config") {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("--config is not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset);
        if (!doc.isObject()) return QStringLiteral("--config wants a JSON object of parameter values");
        c.configuration = doc.object();
    } else if (option == "--mode") {
        if (value == "placeholder")
            c.source = EntrySource::placeholder;
        else if (value == "snapshot")
            c.source = EntrySource::snapshot;
        else if (value == "preview")
            c.source = EntrySource::preview;
        else if (value == "timeline")
            c.source = EntrySource::timeline;
        else
            return QStringLiteral("--mode is placeholder, snapshot, preview or timeline, not \"%1\"").arg(value);
    } else if (option == "--entry") {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < 0) return QStringLiteral("--entry wants an entry number from 0, not \"%1\"").arg(value);
        c.entry = n;
    } else if (option == "--scheme") {
        if (value == "dark")
            c.environment.colorScheme = view::ColorScheme::dark;
        else if (value == "light")
            c.environment.colorScheme = view::ColorScheme::light;
        else
            return QStringLiteral("--scheme is dark or light, not \"%1\"").arg(value);
    } else if (option == "--rendering") {
        if (value == "full")
            c.environment.renderingMode = view::RenderingMode::fullColor;
        else if (value == "tinted")
            c.environment.renderingMode = view::RenderingMode::accented;
        else
            return QStringLiteral("--rendering is full or tinted, not \"%1\"").arg(value);
    } else if (option == "-o") {
        if (value.isEmpty()) return QStringLiteral("-o wants a file name");
        c.output = value;
    } else if (option == "--param") {
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        if (eq <= 0) return QStringLiteral("--param wants NAME=VALUE, not \"%1\"").arg(value);
        c.parameters.insert(value.left(eq), parameterValue(value.mid(eq + 1)));
    } else if (option == "--list") {
        c.listIntents = true;
    }
    return {};
}

// An argument that stands where an option's value should and is an option itself ("--size -o
// x.png"): the value was left out. QCommandLineParser would take the option as the value and
// blame the argument after it. A negative number ("-5x160") is a value, wrong or not.
bool looksLikeOption(const QString& argument)
{
    return argument.size() > 1 && argument[0] == u'-' && !argument[1].isDigit() && argument[1] != u'.';
}

// The option among `arguments` whose value is missing, as typed, or nothing.
std::optional<QString> optionWithoutValue(const Options& options, const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) break;
        for (const QCommandLineOption& option : options.values()) {
            if (option.valueName().isEmpty()) continue;
            const QString name = option.names().first();
            if (argument != QStringLiteral("--") + name && !(name.size() == 1 && argument == QLatin1Char('-') + name))
                continue;
            if (i + 1 == arguments.size() || looksLikeOption(arguments[i + 1])) return argument;
            ++i; // the value, whatever it holds
            break;
        }
    }
    return std::nullopt;
}

} // namespace

QJsonValue parameterValue(const QString& text)
{
    // Wrapped in an array so a lone number, string, bool or null parses too; "1,2" makes two
    // values and so stays text.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error == QJsonParseError::NoError && doc.array().size() == 1) return doc.array().first();
    return text;
}

namespace {

CommandLine parse(const QStringList& arguments)
{
    CommandLine result;
    HostCommand& c = result.command;
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // The program's name first, as QCommandLineParser expects it.
    const bool parsed = parser.parse(QStringList{QStringLiteral("velk-widgets")} + arguments);
    // --help and --version answer whatever else is there, and start nothing.
    if (parser.isSet(options.help) || parser.isSet(options.version)) {
        c.verb = parser.isSet(options.help) ? Verb::help : Verb::version;
        return result;
    }
    if (const std::optional<QString> option = optionWithoutValue(options, arguments)) {
        result.error = QStringLiteral("%1 needs a value (velk-widgets --help lists the options)").arg(*option);
        return result;
    }
    if (!parsed) {
        result.error = parser.errorText() + QStringLiteral(" (velk-widgets --help lists the options)");
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        if (!parser.optionNames().isEmpty()) {
            result.error = QStringLiteral("%1 goes with a command (velk-widgets --help lists them)")
                               .arg(typed(QCommandLineOption(parser.optionNames().first())));
            return result;
        }
        c.verb = Verb::host;
        return result;
    }
    const QString& name = positional.first();
    const auto verb = verbNamed(name);
    if (!verb) {
        result.error = QStringLiteral("unknown command \"%1\" (velk-widgets --help lists them)").arg(name);
        return result;
    }
    c.verb = *verb;
    if (positional.size() > 1) {
        const bool takesTarget =
            c.verb != Verb::list && c.verb != Verb::help && c.verb != Verb::placed && c.verb != Verb::quit;
        if (!takesTarget || positional.size() > 2) {
            result.error = QStringLiteral("unexpected argument \"%1\"").arg(positional[takesTarget ? 2 : 1]);
            return result;
        }
        c.target = positional[1];
    }

    const QSet<QString> allowed = optionsOf(c.verb);
    for (const QCommandLineOption& option : options.values()) {
        if (!parser.isSet(option)) continue;
        const QString opt = typed(option);
        if (!allowed.contains(opt)) {
            result.error = QStringLiteral("%1 is not an option of %2").arg(opt, name);
            return result;
        }
        // A repeated option counts once, with its last value, except --param, which adds.
        const QStringList values =
            option.names() == options.param.names() ? parser.values(option) : QStringList{parser.value(option)};
        for (const QString& value : values)
            if (const QString error = apply(c, opt, value); !error.isEmpty()) {
                result.error = error;
                return result;
            }
    }
    const bool entryGiven = parser.isSet(options.entry);

    if (c.listIntents && (!c.target.isEmpty() || !c.parameters.isEmpty())) {
        result.error = QStringLiteral("run-intent --list takes no type and no --param");
    } else if (c.verb != Verb::list && c.verb != Verb::help && c.verb != Verb::placed && c.verb != Verb::quit &&
               !c.listIntents && c.target.isEmpty()) {
        result.error = c.verb == Verb::runIntent
                           ? QStringLiteral("run-intent needs an intent type (run-intent --list lists them)")
                       : c.verb == Verb::remove
                           ? QStringLiteral("remove needs a placed widget's id (velk-widgets placed lists them)")
                           : QStringLiteral("%1 needs a widget kind").arg(name);
    } else if (c.verb == Verb::render && c.output.isEmpty()) {
        result.error = QStringLiteral("render needs -o FILE.png");
    } else if (entryGiven && c.source != EntrySource::timeline) {
        result.error = QStringLiteral("--entry picks a timeline entry; it does not go with --mode %1")
                           .arg(c.source == EntrySource::placeholder ? "placeholder"
                                : c.source == EntrySource::snapshot  ? "snapshot"
                                                                     : "preview");
    } else if (c.size && std::max(c.size->width(), c.size->height()) * c.scale > kMaxRenderPixels) {
        result.error = QStringLiteral("--size times --scale is larger than %1 pixels a side").arg(kMaxRenderPixels);
    } else if (!c.size && c.scale * 344 > kMaxRenderPixels) {
        result.error = QStringLiteral("--scale %1 is larger than a render can be").arg(c.scale);
    }
    return result;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line = parse(arguments);
    line.error = escapedControls(line.error);
    return line;
}

QString usageText()
{
    const Options options;
    ProgramHelp help;
    help.synopsis = {QStringLiteral("[COMMAND [ARGUMENT]] [OPTION...]")};
    help.summary = QStringLiteral("the VELK widgets on the desktop, and drawn from the command line");
    help.description = {
        QStringLiteral("With no command, velk-widgets runs the desktop host: each placed widget is a frameless "
                       "tile below normal windows on every workspace, following its timeline. Drag a tile to move "
                       "it; its right-click menu has Edit Widget and Remove Widget, and the tray icon's Add Widget "
                       "menu places one (the icon shows while the desktop has a tray, one that appears later too; "
                       "without one, velk-widgets add places one and velk-widgets quit ends the host). Other programs "
                       "reload the widgets through the D-Bus service "
                       "com.harrowcrest.velk.WidgetHost."),
        QStringLiteral("The commands place and remove widgets (through the running host, or in the placement file "
                       "when none runs), and draw any widget headless at any size, time, theme and "
                       "configuration.")};
    help.before = {HelpSection{
        QStringLiteral("Commands"),
        {{QStringLiteral("add KIND"), QStringLiteral("Places a widget on the desktop; prints its id.")},
         {QStringLiteral("remove ID"), QStringLiteral("Removes a placed widget.")},
         {QStringLiteral("placed"),
          QStringLiteral("The placed widgets: id, kind, position (or \"not placed yet\"), scale.")},
         {QStringLiteral("quit"),
          QStringLiteral("Ends the running host and waits until it has gone: the way to end it where "
                         "there is no tray icon with Quit. velk-widgets starts it again.")},
         {QStringLiteral("list"), QStringLiteral("The widgets in order: kind, display name, family.")},
         {QStringLiteral("render KIND -o FILE.png"), QStringLiteral("Draws one entry of a widget into a PNG file.")},
         {QStringLiteral("tree KIND"), QStringLiteral("The laid-out view tree of that entry, as JSON.")},
         {QStringLiteral("timeline KIND"), QStringLiteral("The entries and the reload policy, as JSON.")},
         {QStringLiteral("run-intent TYPE"), QStringLiteral("Runs a button's action.")},
         {QStringLiteral("run-intent --list"),
          QStringLiteral("The actions run-intent runs: type, title and parameters.")},
         {QStringLiteral("help"), QStringLiteral("Shows this help.")}},
        {}}};
    help.options = options.all();
    help.after = {
        HelpSection{
            QStringLiteral("Environment"),
            {{QStringLiteral("VELK_TILES"),
              QStringLiteral("auto, wayland or x11: how the tiles are put on the desktop (default auto: "
                             "the Wayland layer shell where the compositor offers it, else X11 windows).")},
             {QStringLiteral("VELK_WIDGETS_PLUGIN"),
              QStringLiteral("The widget plug-in to load. Without it the plug-in is found next to the "
                             "program, then in ../" VELK_INSTALL_LIBDIR "/velk from the program's "
                             "folder.")},
             {QStringLiteral("VELK_FORECAST_URL"),
              QStringLiteral("The weather forecast service (default https://api.open-meteo.com).")},
             {QStringLiteral("VELK_GEOCODING_URL"),
              QStringLiteral("The place search of Edit Widget (default https://geocoding-api.open-meteo.com).")},
             {QStringLiteral("VELK_AIR_QUALITY_URL"),
              QStringLiteral("The air-quality service (default https://air-quality-api.open-meteo.com).")},
             {QStringLiteral("VELK_CHART_URL"),
              QStringLiteral("The stock chart service (default https://query1.finance.yahoo.com).")},
             {QStringLiteral("VELK_HTTP_TIMEOUT_MS"),
              QStringLiteral("How long a web request may take, in milliseconds (default 60000).")},
             {QStringLiteral("VELK_HOST_FIRST_PAINT"),
              QStringLiteral("1: prints \"first paint at NS\" on standard error once every tile was painted "
                             "(a measuring aid).")},
             {QStringLiteral("VELK_HOST_SCREENSHOT"),
              QStringLiteral("FILE.png: saves the whole screen there VELK_HOST_SCREENSHOT_DELAY_MS "
                             "milliseconds after the start (default 3000; a debugging aid).")},
             {QStringLiteral("XDG_CONFIG_HOME"),
              QStringLiteral("The folder whose velk/widgets.json holds the placed widgets (default: "
                             "~/.config).")}},
            {}},
        HelpSection{QStringLiteral("Exit status"),
                    {{QStringLiteral("0"), QStringLiteral("Done.")},
                     {QStringLiteral("1"),
                      QStringLiteral("Failed; for the host also: no display can be reached, or the desktop has no "
                                     "place for widgets (a Wayland compositor with neither a layer shell nor "
                                     "XWayland).")},
                     {QStringLiteral("2"), QStringLiteral("Bad command line.")}},
                    {}}};
    return helpText(QStringLiteral("velk-widgets"), help);
}

QString versionText()
{
    return velk::versionText(QStringLiteral("velk-widgets"), QStringLiteral(VELK_VERSION));
}

} // namespace velk::host
