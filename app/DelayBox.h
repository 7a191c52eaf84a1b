#pragma once
// The delay selector: an editable box whose list holds the usual delays. Only
// an entry chosen from its open list counts as the operator's choice (and is
// stored); typed text, the keyboard's arrows and the wheel change the delay
// for the running pauses alone.

#include <QComboBox>

namespace korvex {

class DelayBox : public QComboBox {
    Q_OBJECT
public:
    explicit DelayBox(QWidget* parent = nullptr);

    void hidePopup() override;

signals:
    // An entry was picked from the open list; currentText() holds it.
    void chosenFromList();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void followText(const QString& text);

    bool m_listClosing = false;
};

}  // namespace korvex
