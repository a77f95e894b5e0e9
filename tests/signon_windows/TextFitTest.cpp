// No caption of the sign-on window or of the verify-code change window is
// cut off: every label's text fits its width by the font's metrics, and
// every button's and check box's text with its icon or indicator, at the
// windows' own fonts, at a wider face and at fonts half as large again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <functional>
#include <memory>

#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/signon/fVCEdit.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

// The text as shown: without the mnemonic's "&".
QString Shown(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown;
}

// The room a control's text has: a label's inside; a button's inside less
// its icon; a check box less its indicator.
int RoomForText(const QWidget& control) {
    const QStyle& style = *control.style();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->contentsRect().width() - 2 * label->margin();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        return box->width() - style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
               style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    }
    const auto& button = static_cast<const QAbstractButton&>(control);
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return button.width() - icon -
           2 * (style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) / 2 +
                style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
}

QString TextOf(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    return static_cast<const QAbstractButton&>(control).text();
}

// The fonts a machine may give the windows instead of their own.
struct OtherFonts {
    const char* what;
    const char* family;  // nullptr: the windows' own
    int percent;         // of the windows' pixel sizes
};

void ChangeFonts(QWidget& window, const OtherFonts& fonts) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        QFont font = control->font();
        if (fonts.family != nullptr) {
            font.setFamilies({QString::fromLatin1(fonts.family)});
        }
        if (font.pixelSize() > 0) {
            font.setPixelSize(font.pixelSize() * fonts.percent / 100);
        } else {
            font.setPointSizeF(font.pointSizeF() * fonts.percent / 100);
        }
        control->setFont(font);
    }
}

// Every label, button and check box with a text, inside its parent too.
void ExpectEveryTextFits(QWidget& window) {
    int seen = 0;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(control) && !qobject_cast<QAbstractButton*>(control)) {
            continue;
        }
        const QString text = Shown(TextOf(*control));
        if (text.isEmpty()) {
            continue;
        }
        ++seen;
        SCOPED_TRACE(control->objectName().toStdString() + ": " + text.toStdString());
        const int needed = QFontMetrics(control->font()).horizontalAdvance(text);
        EXPECT_LE(needed, RoomForText(*control)) << "the control is " << control->width();
        EXPECT_LE(control->sizeHint().width(), control->width());
        const QWidget& parent = *control->parentWidget();
        EXPECT_TRUE(parent.rect().contains(control->geometry()))
            << "outside " << parent.objectName().toStdString();
    }
    EXPECT_GE(seen, 3);
}

class TextFit : public testing::Test, protected SignonWindowMakings {};

TEST_F(TextFit, EveryCaptionFitsItsControlAtTheWindowsFontsAndLargerOnes) {
    logic.SetLabels("QVN-AUTH", "QVNA", "AUTH", "9300");
    const struct {
        const char* window;
        std::function<std::unique_ptr<QDialog>()> make;
    } windows[] = {
        {"sign-on", [this] { return std::make_unique<TfrmSignon>(logic); }},
        {"verify-code change", [this] { return std::make_unique<TfrmVCEdit>(change); }},
    };
    const OtherFonts fonts[] = {
        {"the windows' own fonts", nullptr, 100},
        // Wider than the faces the windows name, and where those are
        // missing often the one fontconfig falls back on.
        {"DejaVu Sans", "DejaVu Sans", 100},
        {"fonts half as large again", nullptr, 150},
    };
    for (const auto& w : windows) {
        for (const OtherFonts& f : fonts) {
            SCOPED_TRACE(std::string(w.window) + ", " + f.what);
            const std::unique_ptr<QDialog> window = w.make();
            ChangeFonts(*window, f);
            // The window fits its controls to their fonts as it is shown.
            window->show();
            ExpectEveryTextFits(*window);
        }
    }
}

}  // namespace
