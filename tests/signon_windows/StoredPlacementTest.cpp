// The sign-on window opens at the stored size and place and remembers where
// the user left it, as the appearance settings say.
#include <gtest/gtest.h>

#include <QPushButton>

#include "linkor/base/MFunStr.h"
#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SignonWindowLook.h"
#include "linkor/util/ZQRRich20.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

const QString SignonKeyName = QStringLiteral("Software\\Mervo\\Signon");
const QSize Designed(771, 546);

// An empty value writes nothing, so "" in the tables below means that the entry is absent, not
// that it holds an empty text.
void Store(const QString& name, const QString& value) {
    if (!value.isEmpty()) {
        WriteRegistryString(RegistryRoot::CurrentUser, SignonKeyName, name, value);
    }
}

QString Stored(const QString& name) {
    return ReadRegistryStringOrDefault(RegistryRoot::CurrentUser, SignonKeyName, name,
                                       QStringLiteral("<none>"));
}

// Whole-number division, as QRect::center() also rounds. On a screen of 800 by 600 the centre is
// (399, 299), and the designed size goes to (399 - 385, 299 - 273) = (14, 26).
QPoint Centred(QSize size) {
    return PrimaryScreenGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
}

using StoredPlacement = DemoServerSignon;

TEST_F(StoredPlacement, TheWindowOpensAtTheStoredSizeAndPlace) {
    // A position is stored as flag^top^left and a size as flag^width^height: "2^40^30" opens at x
    // 30, y 40. A size with flag 1 is still used for opening; the flag matters again on closing,
    // as the last test shows.
    const struct {
        const char* name;
        QString position;
        QString size;
        QSize expectedSize;
        std::optional<QPoint> expectedPlace;  // none: centred
    } cases[] = {
        {"nothing stored", "", "", Designed, std::nullopt},
        {"both remembered", "2^40^30", "2^700^500", {700, 500}, QPoint(30, 40)},
        {"place only", "2^40^30", "0", Designed, QPoint(30, 40)},
        {"size only, setting Current", "0", "1^700^500", {700, 500}, std::nullopt},
        {"place on no screen", "2^-20000^-20000", "0", Designed, std::nullopt},
        {"size beyond any screen", "0", "2^900000^500", Designed, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sandbox for each case, so that an entry left absent here is not found from the case
        // before.
        RegistrySandbox fresh;
        Store(QStringLiteral("SignonPos"), c.position);
        Store(QStringLiteral("SignonSiz"), c.size);
        TRPCLinkor signingOn;
        Aim(signingOn);
        QRect opened;
        ModalScript local;
        local.Expect(SignonWindow, [&](QDialog& dialog) {
            opened = QRect(dialog.pos(), dialog.size());
            ClickButton(dialog, QStringLiteral("btnCancel"));
        });
        // Cancelling makes the connection fail, so an error must be present.
        EXPECT_TRUE(Connect(signingOn));
        EXPECT_EQ(opened.size(), c.expectedSize);
        EXPECT_EQ(opened.topLeft(), c.expectedPlace.value_or(Centred(c.expectedSize)));
    }
}

// Only the size is malformed, yet the valid place is not used either: the window opens centred at
// the designed size. The error box comes before the window, and the script expects them in that
// order.
TEST_F(StoredPlacement, AStoredValueThatDoesNotConvertIsReportedAndTheDesignedLookKept) {
    Store(QStringLiteral("SignonSiz"), QStringLiteral("2^abc^700"));
    Store(QStringLiteral("SignonPos"), QStringLiteral("2^40^30"));
    ShownBox error;
    QRect opened;
    script.Expect(MessageBoxName, AcknowledgeBox(error)).Expect(SignonWindow, [&](QDialog& dialog) {
        opened = QRect(dialog.pos(), dialog.size());
        ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    EXPECT_TRUE(Connect(component));
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_FALSE(error.text.isEmpty());
    EXPECT_EQ(opened, QRect(Centred(Designed), Designed));
}

TEST_F(StoredPlacement, ClosingRemembersSizeAndPlaceOnlyWhenSetToRemember) {
    // Only entries with flag 2 are rewritten. The move to x 50, y 60 is stored top first, as
    // "2^60^50"; entries with flag 1 keep their old numbers, and absent ones are not created.
    const struct {
        const char* name;
        QString position;
        QString size;
        QString positionAfter;
        QString sizeAfter;
    } cases[] = {
        {"remember both", "2^40^30", "2^700^500", "2^60^50", "2^720^520"},
        {"remember the size", "1^40^30", "2^700^500", "1^40^30", "2^720^520"},
        {"settings Current", "1^40^30", "1^700^500", "1^40^30", "1^700^500"},
        {"nothing stored", "", "", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrySandbox fresh;
        Store(QStringLiteral("SignonPos"), c.position);
        Store(QStringLiteral("SignonSiz"), c.size);
        TRPCLinkor signingOn;
        Aim(signingOn);
        ModalScript local;
        local.Expect(SignonWindow, [](QDialog& dialog) {
            dialog.resize(720, 520);
            dialog.move(50, 60);
            dialog.close();
        });
        EXPECT_TRUE(Connect(signingOn));
        EXPECT_EQ(Stored(QStringLiteral("SignonPos")), c.positionAfter);
        EXPECT_EQ(Stored(QStringLiteral("SignonSiz")), c.sizeAfter);
    }
}

}  // namespace
