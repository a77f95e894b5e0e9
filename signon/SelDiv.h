#pragma once

#include <QDialog>

class DivisionChoice;
class QLabel;
class QListWidget;
class QPushButton;

// The division selection window: a thin view over the choice, which holds the
// entries, the default and what OK, Cancel and Help do.
class TSelDivForm : public QDialog {
    Q_OBJECT

  public:
    explicit TSelDivForm(DivisionChoice& choice, QWidget* owner = nullptr);

    // Shows the window modally.
    void Enter();

    QLabel* DivLabel1;
    QListWidget* DivListBox;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

  protected:
    // Escape and the title bar's close box end the window as Cancel does.
    void reject() override;

  private:
    void FormCreate();
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

    DivisionChoice& choice_;
};

// Opens the division selection window over the choice and returns when it has
// closed; the outcome is choice.ChosenEntry().
void RunSelDivForm(DivisionChoice& choice);
