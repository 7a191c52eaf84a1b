#pragma once
// The command line as the scoring program gives it: "/f:" with the quoted path
// of the event database, "/s" and "/r", matched without regard to case.

#include <QString>
#include <QStringList>
#include <vector>

namespace korvex {

// The whole argument text as one string, the way a Windows program reads it.
// On Windows that is the raw text after the program's name; elsewhere it is
// rebuilt from the arguments (see windowsCommandLine).
QString commandLineText();

// Joins arguments with single spaces, wrapping an argument that holds a space
// or tab in double quotes unless it already carries quotes of its own, so that
// `korvex '/f:"/data/My Event.bws"' /S /r` reads as the scoring program's launch.
QString windowsCommandLine(const QStringList& arguments);

// How a path in "/f:" is taken.
//  Windows: the whole line is lower-cased and split at every marker, as the
//           scoring programs expect (file names there ignore case).
//  Posix:   the path keeps its own case, since file names are case-sensitive,
//           and the quoted text after "/f:" is taken whole, so that folders
//           such as "/srv" or "/home/rob" are not cut at "/s" or "/r", and a
//           "#" in a file name does not split it.
enum class PathRule { Windows, Posix };

PathRule nativePathRule();

struct Parameter {
    enum class Kind { ResetServer, StartRetrieve, Database, Invalid };
    Kind kind;
    QString text;  // Database: the path; Invalid: the piece as split

    bool operator==(const Parameter&) const = default;
};

// The parameters in the order given. A piece that is none of the three
// parameters comes out as Invalid; whoever walks the list stops there.
std::vector<Parameter> parseParameters(const QString& commandLine, PathRule rule);

}  // namespace korvex
