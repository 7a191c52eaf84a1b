/*
 * Turns the program's argument text into an ordered list of parameters. commandLineText supplies
 * the text: the raw Windows command line after the program's name, or elsewhere the arguments
 * rejoined by windowsCommandLine. Under Windows rules parseParameters lower-cases the whole text
 * first. splitPieces then cuts it at each marker and at "#", and every piece after the first is
 * classified by its space-trimmed, lower-cased start. pathOf strips "/f:" and the quotes from a
 * database piece.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvex {

namespace {

bool markerAt(const QString& text, qsizetype at, QLatin1String marker)
{
    // Near the end of the line the view is shorter than the marker, so a trailing "/f" does not
    // count as "/f:".
    return QStringView(text).mid(at, marker.size()).compare(marker, Qt::CaseInsensitive) == 0;
}

// Only spaces count, as in the scoring programs' own trimming; a tab stays.
QString trimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    // Example: "  /r \t " becomes "/r \t": the trailing space goes, and the tab stops the trim.
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Cuts the line before every marker and at every "#" (which is dropped). The
// first piece, before any cut, is returned too: callers ignore it.
QStringList splitPieces(const QString& line, bool takeQuotedPathWhole)
{
    const QLatin1String kFile("/f:");
    const QLatin1String kRetrieve("/r");
    const QLatin1String kReset("/s");

    QStringList pieces{QString()};
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == QLatin1Char('#')) {
            pieces.append(QString());
            ++i;
        } else if (markerAt(line, i, kFile)) {
            pieces.append(line.mid(i, kFile.size()));
            i += kFile.size();
            // Posix only: in `/f:"/srv/a.bws" /r` the "/srv" stays inside the path, and an
            // unclosed quote takes the rest of the line.
            if (takeQuotedPathWhole && i < line.size() && line[i] == QLatin1Char('"')) {
                const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
                const qsizetype end = close < 0 ? line.size() : close + 1;
                pieces.last() += line.mid(i, end - i);
                i = end;
            }
        } else if (markerAt(line, i, kRetrieve) || markerAt(line, i, kReset)) {
            // Only the two marker characters open the piece and the following text joins it, so
            // "/reset" stays one piece and is read as /r.
            pieces.append(line.mid(i, 2));
            i += 2;
        } else {
            pieces.last() += line[i];
            ++i;
        }
    }
    return pieces;
}

// The text between the quote after "/f:" and the closing quote: from the fifth
// character on, without the last one.
QString pathOf(const QString& trimmedPiece)
{
    // Example: `/f:"ab"` has 7 characters, so mid(4, 2) gives "ab"; `/f:""` gives an empty path.
    if (trimmedPiece.size() < 5)
        return QString();
    return trimmedPiece.mid(4, trimmedPiece.size() - 5);
}

}  // namespace

QString windowsCommandLine(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments) {
        const bool hasBlank = argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t'));
        // An argument already holding a quote is passed as it stands, so `/f:"/data/My Event.bws"`
        // is not wrapped again.
        if (hasBlank && !argument.contains(QLatin1Char('"')))
            quoted.append(QLatin1Char('"') + argument + QLatin1Char('"'));
        else
            quoted.append(argument);
    }
    return quoted.join(QLatin1Char(' '));
}

QString commandLineText()
{
#ifdef Q_OS_WIN
    // The program's own name comes first, quoted or up to the first blank.
    const QString line = QString::fromWCharArray(GetCommandLineW());
    qsizetype i = 0;
    if (line.startsWith(QLatin1Char('"'))) {
        // An opening quote with no closing one swallows the whole line, leaving no argument text.
        const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
        i = close < 0 ? line.size() : close + 1;
    } else {
        while (i < line.size() && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t'))
            ++i;
    }
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
        ++i;
    return line.mid(i);
#else
    // mid(1) drops the program's own name, matching what the Windows branch skips.
    return windowsCommandLine(QCoreApplication::arguments().mid(1));
#endif
}

PathRule nativePathRule()
{
#ifdef Q_OS_WIN
    return PathRule::Windows;
#else
    return PathRule::Posix;
#endif
}

std::vector<Parameter> parseParameters(const QString& commandLine, PathRule rule)
{
    const bool windows = rule == PathRule::Windows;
    const QStringList pieces = splitPieces(windows ? commandLine.toLower() : commandLine, !windows);

    std::vector<Parameter> parameters;
    // Example under Windows: `/F:"A" #/s` splits into "", `/f:"a" `, "" and "/s`, giving Database
    // "a", Invalid with empty text, then ResetServer.
    for (qsizetype n = 1; n < pieces.size(); ++n) {
        const QString& piece = pieces[n];
        const QString trimmed = trimSpaces(piece);
        const QString lower = trimmed.toLower();
        if (lower.startsWith(QLatin1String("/s")))
            parameters.push_back({Parameter::Kind::ResetServer, QString()});
        else if (lower.startsWith(QLatin1String("/r")))
            parameters.push_back({Parameter::Kind::StartRetrieve, QString()});
        else if (!lower.startsWith(QLatin1String("/f:")))
            parameters.push_back({Parameter::Kind::Invalid, piece.toLower()});
        else
            parameters.push_back({Parameter::Kind::Database, pathOf(windows ? lower : trimmed)});
    }
    return parameters;
}

}  // namespace korvex
