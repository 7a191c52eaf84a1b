#pragma once
// A push button whose caption wraps onto several lines when it is wider than
// the button, as the window's tall, narrow buttons need.

#include <QPushButton>

namespace korvex {

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    WrapButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvex
