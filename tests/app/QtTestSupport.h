#pragma once
// What the app and gui tests share: one QApplication on the offscreen
// platform, a settings store in a temporary folder, and a prompter that
// answers from a script and records every box.

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <ostream>
#include <vector>

#include "app/Prompter.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace korvex::test {

struct Box {
    QString title;
    QString text;
    bool question;  // Yes/No rather than OK
};

class ScriptedPrompter : public Prompter {
public:
    void information(const QString& title, const QString& text) override;
    // Answers the next scripted answer; an unscripted question fails the test.
    bool askYesNo(const QString& title, const QString& text) override;

    QString openFile(const QString& filters) override;
    std::deque<bool> answers;
    std::deque<QString> chosenFiles;  // an empty text cancels
    std::vector<Box> boxes;

    std::vector<QString> texts() const;
};

// Points the native settings store of this process at a fresh temporary
// folder for as long as it lives.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    QString path() const { return m_dir.path(); }
    // Every file under the sandbox, relative to it.
    QStringList files() const;

private:
    QTemporaryDir m_dir;
};

}  // namespace korvex::test
