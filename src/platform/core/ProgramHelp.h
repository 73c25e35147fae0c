#pragma once
// The --help and --version texts of VELK's programs, made from the options their parsers
// read, in one layout that packaging/man-page turns into each program's man page:
//
//   Usage: SYNOPSIS            (further synopsis lines indented by seven spaces)
//   SUMMARY                    (one line: the man page's NAME)
//
//   DESCRIPTION paragraphs
//
//   Heading:                   (Commands:, Options:, Environment:, Files:, Exit status:)
//     TERM    TEXT             (a term, two or more spaces, its text; longer text wraps
//                               onto lines indented further)
//
// Texts are plain ASCII, so the man page needs no encoding of its own.
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace velk {

struct HelpSection {
    QString heading;                            // without the colon
    QList<std::pair<QString, QString>> entries; // term, text
    QString text;                               // a paragraph after the entries, or nothing
};

struct ProgramHelp {
    QStringList synopsis; // each line without the program's name
    QString summary;
    QStringList description; // paragraphs
    // Sections before the options (the commands), the options, then the sections after them.
    QList<HelpSection> before;
    QList<QCommandLineOption> options;
    QList<HelpSection> after;
};

// The option's names as typed, with its value's name: "-o FILE", "-h, --help".
QString optionTerm(const QCommandLineOption& option);

QString helpText(const QString& program, const ProgramHelp& help);
// "PROGRAM VERSION", one line.
QString versionText(const QString& program, const QString& version);

// `text` with its control characters (C0, DEL and C1) written as \xHH: a message that repeats
// what was typed on the command line cannot move the terminal's cursor or change its colours.
QString escapedControls(const QString& text);

// --help and --version, in the form every VELK program reads them.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

} // namespace velk
