#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the user name of an SSH tunnel that the command line did not give.
class TSSHUsername : public QDialog {
    Q_OBJECT

  public:
    explicit TSSHUsername(QWidget* owner = nullptr);

    QLabel* lblPrompt;
    QLabel* lblCommandLine;
    QLineEdit* edtUsername;
    QPushButton* btnOk;
};

// Shows the window modally; whichever way it closes, the answer is the text
// typed, possibly empty.
QString RunSSHUsername();
