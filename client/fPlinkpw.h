#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the password that plink signs on to the SSH server with, masked.
class TfPlinkPassword : public QDialog {
    Q_OBJECT

  public:
    explicit TfPlinkPassword(QWidget* owner = nullptr);

    QLabel* lblPrompt;
    QLabel* lblCommandLine;
    QLineEdit* edtPassword;
    QPushButton* btnOk;
};

// Shows the window modally; whichever way it closes, the answer is the text
// typed, possibly empty. The field is emptied before the window goes.
QString RunPlinkPassword();
