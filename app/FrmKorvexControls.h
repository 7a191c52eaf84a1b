#pragma once
// The controls of the main window, placed in twips as the window was drawn.

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace korvex {

class DelayBox;

struct FrmKorvexControls {
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* txtDatabase;
    QListWidget* lstResults;
    QCheckBox* chkResetServer;
    QCheckBox* chkStartRetrieve;
    QLabel* Label7;
    QLineEdit* txtnameSource;
    QLabel* Label5;
    QLabel* Label0;  // "Label(0)"
    QLabel* Label6;
    QLineEdit* txtResults;
    QLineEdit* txtPlayerNumbers;
    DelayBox* cboDelay;
    QPushButton* cmdAutoRun;
    QPushButton* cmdClearResults;
    QCheckBox* chkRandomNBO;
    QLabel* Label1;
    QLabel* Label2;
    QComboBox* cboSection;
    QComboBox* cboRound;
    QPushButton* cmdSendResults;
    QPushButton* cmdSendNumbers;
    QPushButton* cmdReadDatabase;
    QTimer* BMTimer;
    // The file-open dialog CommonDialog1 is made by the handler that shows it.
};

// The window's client size in twips.
inline constexpr int kFormWidthTwips = 11955;
inline constexpr int kFormHeightTwips = 8460;

// Creates every control as a child of form, sizes the form, and sets its
// default font. The hidden controls are created hidden.
FrmKorvexControls buildFrmKorvexControls(QWidget& form);

}  // namespace korvex
