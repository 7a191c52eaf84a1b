#include "app/MessageBoxPrompter.h"

#include <QFileDialog>

#include <QMessageBox>

namespace korvex {

namespace {

// Texts carry Windows line ends ("\r\n"); a bare carriage return would show as
// a stray glyph in a box.
QString forDisplay(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

}  // namespace

void MessageBoxPrompter::information(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString MessageBoxPrompter::openFile(const QString& filters)
{
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), QString(), filters);
}

}  // namespace korvex
