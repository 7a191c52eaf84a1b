#pragma once
// Every modal box of the program goes through this interface, so that tests
// and unattended runs can answer them without a screen.

#include <QString>

namespace korvex {

class Prompter {
public:
    virtual ~Prompter() = default;

    // A box with one OK button; returns when it is dismissed.
    virtual void information(const QString& title, const QString& text) = 0;

    // A box with Yes and No, No preselected; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;

    // The file-open dialog, with Qt's filter text (descriptions with patterns,
    // the first preselected); the chosen path, or an empty text on cancel.
    virtual QString openFile(const QString& filters) = 0;
};

}  // namespace korvex
