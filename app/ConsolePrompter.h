#pragma once
// The prompter of unattended runs (KORVEX_AUTO_ANSWER=1): every box is written
// to a stream as "title: text" instead of being shown, OK is taken at once and
// every Yes/No question is answered No.

#include <cstdio>

#include "app/Prompter.h"

namespace korvex {

class ConsolePrompter : public Prompter {
public:
    explicit ConsolePrompter(std::FILE* out = stderr) : m_out(out) {}

    void information(const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    // Prints the request and cancels, as nobody is there to choose.
    QString openFile(const QString& filters) override;

private:
    void print(const QString& title, const QString& text, const char* answer);

    std::FILE* m_out;
};

// True when the environment asks for unattended answers.
bool autoAnswerRequested();

}  // namespace korvex
