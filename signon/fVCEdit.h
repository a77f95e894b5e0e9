#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TVCEdit;

// The verify-code change window: the old code, the new one and its
// confirmation. A thin view over the change, which holds the rules and makes
// the call.
class TfrmVCEdit : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmVCEdit(TVCEdit& change, QWidget* owner = nullptr);

    // The change that opened the window.
    TVCEdit& FVCEdit;

    QLabel* lblOldVC;
    QLabel* lblNewVC;
    QLabel* lblConfirmVC;
    QLineEdit* edtOldVC;
    QLineEdit* edtNewVC;
    QLineEdit* edtConfirmVC;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Widens the captions and buttons to their texts at their fonts (never
    // below their designed sizes), moves the fields and buttons beside them
    // and the window with them.
    void FitControlsToText();
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void edtNewVCExit();
    void edtOldVCChange();
};

// Opens the verify-code change window over the change; true when it ended
// with the OK result (the code was changed).
bool RunVCEditWindow(TVCEdit& change);
