/*
 * Implements the shared test support. A global gtest environment builds one QApplication for the
 * whole run. The scripted prompter records each box and serves queued answers and file choices in
 * order. The settings sandbox redirects the native user-scope settings path to a temporary folder.
 */
#include "QtTestSupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QSettings>
#include <gtest/gtest.h>

namespace korvex::test {

namespace {

// The application is made when the tests run, not when they are listed, so
// that listing works without any display.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Falls back to the offscreen platform only when the caller has not chosen one, so the
        // tests run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps references to argc and argv for its whole lifetime.
        static int argc = 1;
        static char name[] = "korvex-tests";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // Runs once, after every test has finished.
        delete m_application;
        m_application = nullptr;
    }

private:
    QApplication* m_application = nullptr;
};

// Registering during static initialisation hands ownership of the environment to gtest. The
// pointer is kept only so that the call runs.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void ScriptedPrompter::information(const QString& title, const QString& text)
{
    // Recorded with question false; an OK box needs no answer.
    boxes.push_back({title, text, false});
}

bool ScriptedPrompter::askYesNo(const QString& title, const QString& text)
{
    boxes.push_back({title, text, true});
    // With no answer queued, the test is marked failed and the question is answered No, so the
    // code under test continues.
    if (answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedPrompter::openFile(const QString& filters)
{
    boxes.push_back({QStringLiteral("Open"), filters, false});
    // With no file queued, the test is marked failed and an empty path comes back, which the code
    // treats as a cancel.
    if (chosenFiles.empty()) {
        ADD_FAILURE() << "unscripted file dialog";
        return QString();
    }
    QString path = chosenFiles.front();
    chosenFiles.pop_front();
    return path;
}

std::vector<QString> ScriptedPrompter::texts() const
{
    std::vector<QString> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

SettingsSandbox::SettingsSandbox()
{
    // Affects every QSettings created afterwards in this process with native format and user
    // scope, until it is changed again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

SettingsSandbox::~SettingsSandbox()
{
    // Anything still pointing here afterwards would write into a removed folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/gone"));
}

QStringList SettingsSandbox::files() const
{
    QStringList found;
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next().mid(m_dir.path().size() + 1));
    return found;
}

}  // namespace korvex::test
