#pragma once
// The operator's prompter: real modal message boxes.

#include "app/Prompter.h"

namespace korvex {

class MessageBoxPrompter : public Prompter {
public:
    void information(const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString openFile(const QString& filters) override;
};

}  // namespace korvex
