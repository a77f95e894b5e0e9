// Renders the windows of the windows layer with realistic content to PNG
// files: render_windows OUTPUT_DIR [SEED_FILE]. The intro text comes from the
// demo server's seed file when one is given.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cstdio>

#include "linkor/client/Trpcl.h"
#include "linkor/client/fPlinkpw.h"
#include "linkor/client/fSSHUsername.h"
#include "linkor/settings/RadioGroup.h"
#include "linkor/settings/SgnonCnf.h"
#include "linkor/settings/ZQRFontDialog.h"
#include "linkor/settings/fSgnonDlg.h"
#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/signon/fVCEdit.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/util/fRPCLErrMsg.h"
#include "tests/support/WindowPictures.h"

namespace {

// Falls back to a fixed greeting when the seed file yields no lines, which covers a run without a
// seed file, where the name passed in is empty. The intro pictures therefore always have text to
// show.
QStringList IntroLines(const QString& seedFile) {
    const QStringList lines = SeedIntroLines(seedFile);
    if (!lines.isEmpty()) {
        return lines;
    }
    return {"Welcome to the Qvn Sample Server.", "",
            "This is a demonstration system. Sign on with a demo code pair."};
}

// Builds a read-only viewer that belongs to parent, so the caller must not delete it. The links
// flag decides two things: with true, URLs are detected and the scroll bars are not set to hide;
// with false it is the other way round.
TZQRRichEdit* IntroViewer(QWidget& parent, const QStringList& lines, bool links) {
    auto* viewer = new TZQRRichEdit(&parent);
    viewer->setObjectName("introText");
    viewer->setReadOnly(true);
    viewer->SetScrollBars(TScrollStyle::ssVertical);
    viewer->SetHideScrollBars(!links);
    viewer->SetFont(TFont{"Courier New", 10, {}, clWindowText});
    viewer->Lines().AddStrings(lines);
    viewer->SetURLDetect(links);
    return viewer;
}

}  // namespace

// Sets up the application and the output directory, then builds one window after another and saves
// a picture of each. Returns 2 when the directory argument is missing, 1 when the directory cannot
// be made or a picture fails, and 0 otherwise.
int main(int argc, char** argv) {
    // Has to come before the application object, because Qt chooses its platform plugin while that
    // object is constructed.
    PreferOffscreenPlatform();
    TLinkorApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_windows OUTPUT_DIR [SEED_FILE]\n");
        return 2;
    }
    // Declared ahead of the windows, so it is destroyed after all of them.
    const ScratchRegistry registry;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent directories too, and also succeeds when the directory already exists.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QStringList intro = IntroLines(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    // Gathers the results with &=, which, unlike &&, always evaluates its right side. A failed
    // picture thus does not keep the later ones from being made, but the exit code still reports
    // it.
    bool ok = true;

    // The panel lives on the stack and owns its layout and viewer, which go with it. That is why
    // the plain new calls here have no matching delete.
    QWidget introPanel;
    introPanel.resize(761, 409);
    auto* introLayout = new QVBoxLayout(&introPanel);
    introLayout->setContentsMargins(4, 4, 4, 4);
    introLayout->addWidget(IntroViewer(introPanel, intro, false));
    ok &= SaveWindowPicture(introPanel, out, "intro_viewer");

    QWidget messagePanel;
    messagePanel.resize(600, 300);
    auto* messageLayout = new QVBoxLayout(&messagePanel);
    messageLayout->setContentsMargins(4, 4, 4, 4);
    // A copy, because the unchanged intro is needed again for the sign-on window further down.
    QStringList message = intro;
    message << ""
            << "Help: www.example.org/linkor or mail help@example.org";
    TZQRRichEdit* linked = IntroViewer(messagePanel, message, true);
    messageLayout->addWidget(linked);
    ok &= SaveWindowPicture(messagePanel, out, "viewer_with_links");

    TfrmErrMsg error;
    error.AddLine("Error 10061: WSAECONNREFUSED - Connection refused.");
    ok &= SaveWindowPicture(error, out, "error_window");

    // The same window class as the error window; only the title and the line of text make it the
    // about box.
    TfrmErrMsg about;
    about.setWindowTitle("About RPCLinkor");
    about.AddLine("RPCLinkor Version is ZQR*1.1*65");
    ok &= SaveWindowPicture(about, out, "about_window");

    // The boxes are only built and pictured, never run with exec, so nothing waits for an answer.
    QMessageBox box(QMessageBox::Critical, "Error", "Not a valid access/verify code pair.",
                    QMessageBox::Ok);
    ok &= SaveWindowPicture(box, out, "error_box");

    QMessageBox reset(QMessageBox::Warning, "Warning",
                      "Are you sure you want to reset all settings to their defaults?",
                      QMessageBox::Yes | QMessageBox::No);
    ok &= SaveWindowPicture(reset, out, "reset_question");

    TfrmSignonConfig properties;
    properties.rgrWindowPosition->SetItemIndex(1);
    properties.rgrWindowSize->SetItemIndex(0);
    properties.rgrIntroBackClr->SetItemIndex(0);
    ok &= SaveWindowPicture(properties, out, "signon_properties");

    // The first dialog keeps the question it is built with; the second shows the other question by
    // replacing the text of Label1.
    TfrmSignonDialog background;
    ok &= SaveWindowPicture(background, out, "question_background");
    TfrmSignonDialog font;
    font.Label1->setText("Do you want to use the Default Font face and size?");
    ok &= SaveWindowPicture(font, out, "question_font");

    TZQRFontDialog fonts;
    fonts.SetFont(TFont{"Courier New", 10, TFontStyle::fsBold, RGBToColor(0, 0, 128)});
    ok &= SaveWindowPicture(fonts, out, "font_dialog");

    // The sign-on window as the demo server fills it, and the verify-code
    // change being typed.
    TRPCLinkor component;
    // The logic is built on the component, and the window on the logic. Locals are destroyed in
    // reverse order, so the window goes first and the component last; keep the declarations in
    // this order.
    SignonWindowLogic signonLogic(component, CurrentSignonUserInterface());
    signonLogic.SetLabels("QVN-AUTH", "QVNA", "AUTH", "9300");
    TfrmSignon signon(signonLogic);
    signon.introText->Lines().AddStrings(intro);
    signon.accessCode->setText("DEMO1");
    ok &= SaveWindowPicture(signon, out, "signon_window");

    // Declared before its window for the same reason: the window is constructed with it and must
    // not outlive it.
    TVCEdit change;
    TfrmVCEdit verifyCodeChange(change);
    verifyCodeChange.edtOldVC->setText("OLDVER1!");
    verifyCodeChange.edtNewVC->setText("NEWVER1!");
    ok &= SaveWindowPicture(verifyCodeChange, out, "verify_code_change");

    TSSHUsername sshUser;
    sshUser.edtUsername->setText("tunnel.user");
    ok &= SaveWindowPicture(sshUser, out, "ssh_username");

    TfPlinkPassword plinkPassword;
    plinkPassword.edtPassword->setText("password");
    ok &= SaveWindowPicture(plinkPassword, out, "plink_password");

    // One failed picture is enough for exit code 1, even if the rest were saved.
    return ok ? 0 : 1;
}
