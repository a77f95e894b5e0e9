#pragma once

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TRadioGroup;
class TSignonConfiguration;

// The "Sign-on Properties" dialog. It ends with mrOk, mrCancel (also Escape,
// Enter while Cancel is the default, and the close box) or mrDefaults; what
// the choice does is its controller's business.
class TfrmSignonConfig : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSignonConfig(QWidget* parent = nullptr);

    TSignonConfiguration* Controller() const { return controller_; }
    void SetController(TSignonConfiguration* controller) { controller_ = controller; }

    void reject() override;

    // In tab order.
    QFrame* Bevel1;
    QPushButton* CancelBtn;
    QPushButton* btnDefaults;
    TRadioGroup* rgrWindowPosition;
    TRadioGroup* rgrWindowSize;
    QGroupBox* GroupBox1;
    TRadioGroup* rgrIntroBackClr;
    QPushButton* Button1;
    QPushButton* OKBtn;
    QPushButton* HelpBtn;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void HelpBtnClick();

    TSignonConfiguration* controller_ = nullptr;
};

// The yes/no question of the appearance dialog: OK answers yes, anything else
// (NO, Escape, the close box) no.
class TfrmSignonDialog : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmSignonDialog(QWidget* parent = nullptr);

    void reject() override;

    QLabel* Label1;
    QPushButton* btnOK;
    QPushButton* btnNO;
};

// The question, brought to the front; true when the user answered OK.
bool AskSignonQuestion(const QString& question, QWidget* parent);
