/*
 * Builds the window's controls on the form at fixed twip positions and sizes, each converted to
 * pixels with the form's logical DPI, and returns their pointers in one struct. The helpers build
 * on place: label, counter, selector, button and checkBox each create a child of the form and give
 * it its name and geometry. They then apply the font and colours shared by that kind of control.
 * The manual section and round controls are built and hidden, and BMTimer is created stopped with
 * interval 0.
 */
#include "app/FrmKorvexControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/DelayBox.h"
#include "app/Twips.h"
#include "app/WrapButton.h"

namespace korvex {

namespace {

const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

const QString kArial = QStringLiteral("Arial");

QFont arial(double points, bool bold = false)
{
    QFont font(kArial);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

template <class W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    // The widget must already be a child of the form, since its parent supplies the DPI; left and
    // width scale by the horizontal DPI, top and height by the vertical.
    QWidget& form = *widget->parentWidget();
    const int dpiX = form.logicalDpiX();
    const int dpiY = form.logicalDpiY();
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twipsToPixels(left, dpiX), twipsToPixels(top, dpiY), twipsToPixels(width, dpiX),
                        twipsToPixels(height, dpiY));
    return widget;
}

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // The palette is copied, changed in one role and set back, so the widget's other colours are
    // kept.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* label(QWidget& form, const char* name, const char* caption, int left, int top, int width,
              int height, const QFont& font)
{
    auto* widget = place(new QLabel(QString::fromLatin1(caption), &form), name, left, top, width, height);
    widget->setFont(font);
    // The stand-in for Arial runs a little wider than the font the layout was
    // drawn with; a caption that no longer fits grows to the right rather
    // than losing its last letters ("Database Name").
    const int needed = widget->sizeHint().width();
    // The label only ever widens; its height and any spare width are kept.
    if (needed > widget->width())
        widget->resize(needed, widget->height());
    return widget;
}

QLineEdit* counter(QWidget& form, const char* name, int left, int top)
{
    auto* widget = place(new QLineEdit(&form), name, left, top, 855, 315);
    widget->setFont(arial(12, true));
    widget->setAlignment(Qt::AlignCenter);
    paint(widget, QPalette::Base, kYellow);
    return widget;
}

template <class Box = QComboBox>
Box* selector(QWidget& form, const char* name, int left, int top, int width, Box* box = nullptr)
{
    // A box passed in, such as the DelayBox, must already have the form as parent; otherwise a new
    // Box is made. Either way the height is 375 twips.
    auto* widget = place(box != nullptr ? box : new Box(&form), name, left, top, width, 375);
    widget->setFont(arial(11.25));
    paint(widget, QPalette::Base, kYellow);
    return widget;
}

QPushButton* button(QWidget& form, const char* name, const char* caption, int left, int top, int height)
{
    // Every button is 1410 twips wide; only its height varies.
    return place(new WrapButton(QString::fromLatin1(caption), &form), name, left, top, 1410, height);
}

QCheckBox* checkBox(QWidget& form, const char* name, const char* caption, int left, int top, int width,
                    int height)
{
    return place(new QCheckBox(QString::fromLatin1(caption), &form), name, left, top, width, height);
}

}  // namespace

FrmKorvexControls buildFrmKorvexControls(QWidget& form)
{
    // The form's font is inherited by every control not given one of its own, such as the text
    // boxes and check boxes. The fixed size keeps the window from being resized.
    form.setFont(arial(9.75));
    form.setFixedSize(twipsToPixels(kFormWidthTwips, form.logicalDpiX()),
                      twipsToPixels(kFormHeightTwips, form.logicalDpiY()));

    // Value-initialised, so every pointer starts null until its control is made.
    FrmKorvexControls c{};
    c.Label3 = label(form, "Label3", "KORVEX", 3360, 0, 3855, 375, arial(14.25, true));
    paint(c.Label3, QPalette::WindowText, kBlack);
    c.Label4 = label(form, "Label4", "Database Name", 120, 240, 1575, 255, arial(11.25, true));
    paint(c.Label4, QPalette::WindowText, kBlack);

    c.txtDatabase = place(new QLineEdit(&form), "txtDatabase", 120, 480, 10695, 315);
    paint(c.txtDatabase, QPalette::Base, kWhite);

    // Fixed pitch, so that the padded columns of the log line up.
    c.lstResults = place(new QListWidget(&form), "lstResults", 120, 960, 7695, 7020);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9);
    courier.setBold(true);
    c.lstResults->setFont(courier);
    // All log lines share one height, letting the list skip measuring each item.
    c.lstResults->setUniformItemSizes(true);
    paint(c.lstResults, QPalette::Base, kWhite);

    // Display only: they show what the scoring program asked for.
    c.chkResetServer = checkBox(form, "chkResetServer", "Reset Server ", 8160, 960, 1575, 255);
    // Disabled only against the operator's clicks: tickResetServer and tickStartRetrieve still
    // tick them.
    c.chkResetServer->setEnabled(false);
    c.chkStartRetrieve = checkBox(form, "chkStartRetrieve", "Start Retrieve", 10200, 960, 1695, 255);
    c.chkStartRetrieve->setEnabled(false);

    c.Label7 = label(form, "Label7", "Name Source", 8160, 1440, 1935, 255, arial(11.25));
    c.txtnameSource = place(new QLineEdit(&form), "txtnameSource", 8160, 1680, 3255, 375);

    c.Label5 = label(form, "Label5", "Results", 8160, 2280, 735, 255, arial(11.25));
    c.Label0 = label(form, "Label(0)", "Numbers", 9120, 2280, 975, 255, arial(11.25));
    c.Label6 = label(form, "Label6", "Delay (Secs)", 10560, 2280, 1455, 255, arial(11.25));
    c.txtResults = counter(form, "txtResults", 8160, 2520);
    c.txtPlayerNumbers = counter(form, "txtPlayerNumbers", 9120, 2520);

    // Editable: the operator may type any delay.
    c.cboDelay = selector(form, "cboDelay", 10560, 2520, 975, new DelayBox(&form));
    c.cboDelay->addItems({QStringLiteral("0"), QStringLiteral("0.1"), QStringLiteral("0.25"),
                          QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("2 "), QStringLiteral("3"),
                          QStringLiteral("4"), QStringLiteral("5")});
    // No entry is selected and the box shows its own name until Form_load puts in the stored
    // delay. Since that text matches no entry, DelayBox leaves the list's index at -1.
    c.cboDelay->setCurrentIndex(-1);
    c.cboDelay->setEditText(QStringLiteral("cboDelay"));

    c.cmdAutoRun = button(form, "cmdAutoRun", "Do a Normal  Run", 8160, 3000, 855);
    c.cmdClearResults = button(form, "cmdClearResults", "Clear Results Box", 9720, 3000, 855);
    c.chkRandomNBO = checkBox(form, "chkRandomNBO", "Random Player Numbers", 8280, 4200, 2775, 240);

    // The manual controls: hidden for the life of the window, yet filled and
    // read by the logic.
    c.Label1 = label(form, "Label1", "Section", 8160, 5040, 855, 255, arial(11.25));
    c.Label2 = label(form, "Label2", "Round", 9960, 5040, 735, 255, arial(11.25));
    c.cboSection = selector(form, "cboSection", 8160, 5280, 1695);
    c.cboRound = selector(form, "cboRound", 9960, 5280, 735);
    c.cmdSendResults = button(form, "cmdSendResults", "Send Results ", 8160, 5760, 855);
    // Both stay greyed out until enableSendButtons.
    c.cmdSendResults->setEnabled(false);
    c.cmdSendNumbers = button(form, "cmdSendNumbers", "Send Player Numbers", 9720, 5760, 855);
    c.cmdSendNumbers->setEnabled(false);
    c.cmdReadDatabase = button(form, "cmdReadDatabase", "Read Database", 10320, 7440, 495);
    // Each pointer is cast to QWidget* so the braced list has a single element type.
    for (QWidget* hidden : {static_cast<QWidget*>(c.Label1), static_cast<QWidget*>(c.Label2),
                            static_cast<QWidget*>(c.cboSection), static_cast<QWidget*>(c.cboRound),
                            static_cast<QWidget*>(c.cmdSendResults), static_cast<QWidget*>(c.cmdSendNumbers),
                            static_cast<QWidget*>(c.cmdReadDatabase)})
        hidden->setVisible(false);

    // Interval 0 and stopped: it ticks only once the normal run sets it going.
    c.BMTimer = new QTimer(&form);
    c.BMTimer->setObjectName(QStringLiteral("BMTimer"));
    // QtResendTimer refuses to start it while the interval is 0.
    c.BMTimer->setInterval(0);
    // The widgets belong to the form through their parent, so the struct holds no ownership and
    // can be copied freely.
    return c;
}

}  // namespace korvex
