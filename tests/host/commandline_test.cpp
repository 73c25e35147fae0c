#include "host/CommandLine.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::host;

TEST(CommandLineTest, ReadsEveryRenderOption)
{
    const CommandLine line =
        parseCommandLine({"render", "velk.test.gauge", "-o", "out.png", "--size", "364x170.5", "--scale=2", "--now",
                          "2025-03-07T09:30:00+01:00", "--config", R"({"step":5})", "--mode", "timeline", "--entry",
                          "1", "--scheme", "light", "--rendering", "tinted"});
    ASSERT_TRUE(line.ok()) << line.error.toStdString();
    const HostCommand& c = line.command;
    EXPECT_EQ(c.verb, Verb::render);
    EXPECT_EQ(c.target, "velk.test.gauge");
    EXPECT_EQ(c.output, "out.png");
    EXPECT_EQ(c.size, QSizeF(364, 170.5));
    EXPECT_EQ(c.scale, 2);
    // 08:30 UTC on 2025-03-07.
    EXPECT_EQ(c.now, Date::fromUnix(1741336200));
    EXPECT_EQ(c.configuration, (QJsonObject{{"step", 5}}));
    EXPECT_EQ(c.entry, 1);
    EXPECT_EQ(c.environment, (view::Environment{view::ColorScheme::light, view::RenderingMode::accented}));
}

TEST(CommandLineTest, DefaultsAreTheLiveTimelineInDarkFullColour)
{
    const CommandLine line = parseCommandLine({"tree", "k"});
    ASSERT_TRUE(line.ok());
    EXPECT_FALSE(line.command.size);
    EXPECT_FALSE(line.command.now);
    EXPECT_EQ(line.command.scale, 1);
    EXPECT_EQ(line.command.source, EntrySource::timeline);
    EXPECT_EQ(line.command.entry, 0);
    EXPECT_EQ(line.command.environment, (view::Environment{view::ColorScheme::dark, view::RenderingMode::fullColor}));
}

TEST(CommandLineTest, RefusesMalformedCommandLinesWithOneLine)
{
    const std::vector<QStringList> bad = {
        {"draw", "k"},
        {"remove"}, // no id
        {"add"},    // no kind
        {"placed", "x"},
        {"quit", "now"},
        {"quit", "--scale", "2"},
        {"render", "k"}, // no -o
        {"tree"},        // no kind
        {"run-intent"},  // no type
        {"tree", "k", "extra"},
        {"list", "k"},
        {"tree", "k", "--size", "344"},
        {"tree", "k", "--size", "0x160"},
        {"tree", "k", "--size", "-5x160"},
        {"tree", "k", "--size", "nanxinf"},
        {"tree", "k", "--scale", "0"},
        {"tree", "k", "--scale", "two"},
        {"tree", "k", "--scale"},                             // no value
        {"tree", "k", "--size", "4000x4000", "--scale", "4"}, // gigabytes of pixels
        {"tree", "k", "--now", "yesterday"},
        {"tree", "k", "--config", "{\"step\":"},
        {"tree", "k", "--config", "[1,2]"},
        {"tree", "k", "--mode", "live"},
        {"tree", "k", "--entry", "-1"},
        {"tree", "k", "--mode", "snapshot", "--entry", "1"},
        {"tree", "k", "--scheme", "blue"},
        {"tree", "k", "--rendering", "mono"},
        {"tree", "k", "-o", "x.png"}, // render only
        {"timeline", "k", "--size", "10x10"},
        {"run-intent", "T", "--param", "novalue"},
        {"run-intent", "T", "--param", "=1"},
        {"run-intent", "T", "--list"},                  // a type, or the list
        {"run-intent", "--list", "--param", "times=2"}, // the list runs nothing
        {"list", "--list"},
        {"--frobnicate"},
        {"list", "--frobnicate"},
        {"--size", "344x160"}, // an option with no command
        {"tree", "k", "-x"},
    };
    for (const QStringList& args : bad) {
        const CommandLine line = parseCommandLine(args);
        EXPECT_FALSE(line.ok()) << args.join(' ').toStdString();
        EXPECT_FALSE(line.error.contains('\n')) << line.error.toStdString();
    }
}

// The message names what is wrong: a value left out is named by its option, not blamed on the
// argument after it; what was typed comes back with its control characters escaped, so it
// cannot steer the terminal.
TEST(CommandLineTest, MessagesNameTheFaultAndEscapeControlCharacters)
{
    struct Case {
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {{"render", "k", "--size", "-o", "x.png"}, "--size needs a value (velk-widgets --help lists the options)"},
        {{"render", "k", "-o", "--size", "344x160"}, "-o needs a value (velk-widgets --help lists the options)"},
        {{"tree", "k", "--scale"}, "--scale needs a value (velk-widgets --help lists the options)"},
        {{"run-intent", "T", "--param", "--list"}, "--param needs a value (velk-widgets --help lists the options)"},
        // A negative number is a value, refused for what it says.
        {{"tree", "k", "--size", "-5x160"}, "--size wants WIDTHxHEIGHT in points, such as 344x160, not \"-5x160\""},
        {{"tree", "k", "--entry", "-1"}, "--entry wants an entry number from 0, not \"-1\""},
        // After "--" everything is an argument.
        {{"tree", "k", "--", "--size"}, "unexpected argument \"--size\""},
        {{"draw\x1b[2J"}, "unknown command \"draw\\x1b[2J\" (velk-widgets --help lists them)"},
        {{"tree", "k", "--mode", "live\x07\x7f\u009b"},
         "--mode is placeholder, snapshot, preview or timeline, not "
         "\"live\\x07\\x7f\\x9b\""},
        {{"--fr\robnicate"}, "Unknown option 'fr\\x0dobnicate'. (velk-widgets --help lists the options)"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.error, c.message) << c.args.join(' ').toStdString();
    }
    // What is not a control character stays as typed.
    EXPECT_EQ(parseCommandLine({"Zoë"}).error, "unknown command \"Zoë\" (velk-widgets --help lists them)");
}

TEST(CommandLineTest, ParamValuesAreJsonWhenTheyParseElseText)
{
    struct Case {
        const char* text;
        QJsonValue value;
    };
    for (const Case& c : {Case{"2500", 2500}, Case{"true", true}, Case{"null", QJsonValue()}, Case{"\"next\"", "next"},
                          Case{"next", "next"}, Case{"1,2", "1,2"}, Case{"{\"a\":1}", QJsonObject{{"a", 1}}},
                          Case{"", ""}, Case{"a=b", "a=b"}})
        EXPECT_EQ(parameterValue(c.text), c.value) << c.text;

    const CommandLine line =
        parseCommandLine({"run-intent", "AddStepsIntent", "--param", "steps=2500", "--param", "note=a=b"});
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.command.parameters, (QJsonObject{{"steps", 2500}, {"note", "a=b"}}));
}

TEST(CommandLineTest, NoCommandRunsTheHostAndPlacementVerbsTakeTheirTarget)
{
    EXPECT_EQ(parseCommandLine({}).command.verb, Verb::host);
    EXPECT_TRUE(parseCommandLine({}).ok());
    const CommandLine add = parseCommandLine({"add", "velk.clock.dual"});
    ASSERT_TRUE(add.ok());
    EXPECT_EQ(add.command.verb, Verb::add);
    EXPECT_EQ(add.command.target, "velk.clock.dual");
    EXPECT_EQ(parseCommandLine({"remove", "ABC"}).command.target, "ABC");
    EXPECT_EQ(parseCommandLine({"placed"}).command.verb, Verb::placed);
    EXPECT_EQ(parseCommandLine({"quit"}).command.verb, Verb::quit);
}

TEST(CommandLineTest, HelpAndVersionAnswerWhereverTheyStand)
{
    struct Case {
        QStringList args;
        Verb verb;
    };
    for (const Case& c : {Case{{"--help"}, Verb::help}, Case{{"-h"}, Verb::help}, Case{{"help"}, Verb::help},
                          Case{{"render", "k", "--help"}, Verb::help}, Case{{"--frobnicate", "--help"}, Verb::help},
                          Case{{"--version"}, Verb::version}, Case{{"list", "--version"}, Verb::version}}) {
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_TRUE(line.ok()) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.command.verb, c.verb) << c.args.join(' ').toStdString();
    }
    // The help names every option the parser reads.
    for (const char* option : {"--size", "--scale", "--now", "--config", "--mode", "--entry", "--scheme", "--rendering",
                               "-o FILE.png", "--param", "--help", "--version"})
        EXPECT_TRUE(usageText().contains(option)) << option;
}
