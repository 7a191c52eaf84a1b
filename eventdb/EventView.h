#pragma once
// What the event-database routines need from the window. The window implements
// it with widgets; tests and the console runner implement it without a screen.
// Texts are UTF-8.

#include <string>

namespace korvex {

class EventView {
public:
    virtual ~EventView() = default;

    // A modal box with one OK button, titled "Korvex"; returns when dismissed.
    virtual void showMessage(const std::string& text) = 0;

    virtual void setDatabaseText(const std::string& text) = 0;    // txtDatabase
    virtual void setNameSourceText(const std::string& text) = 0;  // txtnameSource

    // cboSection and cboRound: pick-list selectors. Index -1 means nothing selected.
    // Setting the section index runs the section-selection handler, as a click does.
    virtual void clearSections() = 0;
    virtual void addSection(const std::string& text) = 0;
    virtual void setSectionIndex(int index) = 0;
    virtual int sectionIndex() const = 0;
    virtual std::string sectionText() const = 0;
    virtual void clearRounds() = 0;
    virtual void addRound(const std::string& text) = 0;
    virtual void setRoundIndex(int index) = 0;
    virtual int roundIndex() const = 0;

    virtual void enableSendButtons() = 0;  // cmdSendResults and cmdSendNumbers
};

}  // namespace korvex
