// Renders the sample window, the division selection window and the
// notification window to PNG files: render_sample_windows OUTPUT_DIR
// [SEED_FILE]. The notification text comes from the seed file when given.
#include <QDir>
#include <QLineEdit>
#include <cstdio>

#include "linkor/client/Trpcl.h"
#include "linkor/sample/fQvnSample1.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/SelDiv.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/frmSignonMessage.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ZQRRich20.h"
#include "tests/support/ScriptedSignonUserInterface.h"
#include "tests/support/WindowPictures.h"

namespace {

QStringList IntroLines(const QString& seedFile) {
    const QStringList lines = SeedIntroLines(seedFile);
    if (!lines.isEmpty()) {
        return lines;
    }
    return {"Welcome to the Qvn Sample Server.", "",
            "Authorised use only; see https://example.org/policy"};
}

}  // namespace

int main(int argc, char** argv) {
    PreferOffscreenPlatform();
    TLinkorApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_sample_windows OUTPUT_DIR [SEED_FILE]\n");
        return 2;
    }
    const ScratchRegistry registry;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString seed = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool saved = true;

    TForm1 sample(SamplePhrases{});
    sample.AuthServer->setText(QStringLiteral("127.0.0.1"));
    sample.AuthPort->setText(QStringLiteral("9300"));
    sample.edtPhrase->setText(QStringLiteral("Hello from the sample"));
    saved = SaveWindowPicture(sample, out, QStringLiteral("QvnSample1")) && saved;

    ScriptedSignonUserInterface ui;
    DivisionChoice choice({"3", "1^MAIN CAMPUS^500^0", "2^ANNEX^612^1", "3^CLINIC^45^0"}, 3, ui);
    TSelDivForm divisions(choice);
    saved = SaveWindowPicture(divisions, out, QStringLiteral("SelDiv")) && saved;

    TRPCLinkor component;
    component.SetFedoLogonName(QStringLiteral("JDOE"));
    component.SetIPprotocol(4);
    component.LogIn()->SetDomainName(QStringLiteral("TEST.DOMAIN"));
    SignonNotification notification(component);
    TfrmSignonMsg message(notification);
    message.mmoMsg->Lines().AddStrings(IntroLines(seed));
    message.DescribeConnection();
    saved = SaveWindowPicture(message, out, QStringLiteral("frmSignonMessage")) && saved;
    return saved ? 0 : 1;
}
