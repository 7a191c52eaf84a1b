#include "app/DelayBox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

namespace korvex {

DelayBox::DelayBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // A combo box takes the focus from a wheel turned over it (before the
    // turn itself arrives), so the turn would always find it focused; only a
    // click or Tab gives it the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Typed text is neither added to the list nor completed from it.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Left alone, the box picks the entry that matches the typed text when
    // editing ends (Enter, Tab, a click elsewhere) and reports that as a
    // choice; typing is never a choice.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(this, &QComboBox::editTextChanged, this, &DelayBox::followText);
    connect(this, &QComboBox::activated, this, [this] {
        if (m_listClosing)
            emit chosenFromList();
    });
}

// The open list reports its pick just after asking the box to close it, in
// the same turn of the event loop; anything activated later came from
// elsewhere.
void DelayBox::hidePopup()
{
    m_listClosing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_listClosing = false; });
}

// The list's current entry follows the text, so that the list opens at the
// delay shown and the wheel and arrows step from it. Text that is no entry
// leaves it where it was.
void DelayBox::followText(const QString& text)
{
    const int row = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0 || row == currentIndex())
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(row);
}

// A wheel turned over the window on its way elsewhere must not change a box
// the operator is not working in.
void DelayBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace korvex
