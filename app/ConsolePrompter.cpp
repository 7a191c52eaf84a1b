/*
 * Each box goes to m_out as its title, ": " and text, then a line naming the answer taken, flushed
 * at once. askYesNo always returns false, and openFile writes its cancelled request to stderr and
 * returns an empty path.
 */
#include "app/ConsolePrompter.h"

#include <QByteArray>
#include <cstdio>
#include <QtGlobal>

namespace korvex {

void ConsolePrompter::information(const QString& title, const QString& text)
{
    print(title, text, "OK");
}

bool ConsolePrompter::askYesNo(const QString& title, const QString& text)
{
    print(title, text, "No");
    return false;
}

void ConsolePrompter::print(const QString& title, const QString& text, const char* answer)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray line = (title + QLatin1String(": ") + shown).toUtf8();
    std::fprintf(m_out, "%s\n[answered %s]\n", line.constData(), answer);
    std::fflush(m_out);
}

bool autoAnswerRequested()
{
    // Only the exact value "1" turns it on.
    return qEnvironmentVariable("KORVEX_AUTO_ANSWER") == QLatin1String("1");
}

QString ConsolePrompter::openFile(const QString& filters)
{
    std::fprintf(stderr, "Korvex: open file (%s): cancelled\n", filters.toLocal8Bit().constData());
    return QString();
}

}  // namespace korvex
