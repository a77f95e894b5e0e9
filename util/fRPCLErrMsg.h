#pragma once

#include <QDialog>
#include <QString>
#include <exception>

class QPlainTextEdit;
class QPushButton;

// Shows text in an error box with no owner window, the usual caption of an
// error box and a single OK button; returns when the user has closed it.
void ShowErrorText(const QString& text);

// A small modal window with a multi-line text box: the error window, and with
// another caption the About window of the sign-on windows.
class TfrmErrMsg : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmErrMsg(QWidget* owner = nullptr);

    // An application exception handler (TExceptionEvent) that shows the
    // exception's message as ShowErrorText does; the sender is not used.
    static void RPCLShowException(QObject* Sender, const std::exception& E);

    // Adds a line below the text box's lines; it starts with one empty line.
    void AddLine(const QString& line);

    // Made in tab order: the button, then the text box.
    QPushButton* Button1;
    QPlainTextEdit* mmoErrorMessage;
};

// The About command of the sign-on windows: the window captioned
// "About RPCLinkor" with "RPCLinkor Version is " and the version on its
// second line, brought to the front and shown modally.
void ShowAboutWindow(const QString& versionText);
