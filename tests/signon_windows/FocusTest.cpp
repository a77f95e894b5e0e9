// Every control of the sign-on window that takes the keyboard shows that it
// has it, in every style, also before the first Tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "tests/signon_windows/SignonWindowDriving.h"

namespace {

// The control and the ring of pixels round it, where a focus frame may lie
// inside or outside the control, as the window shows it.
QImage Surroundings(QWidget& window, QWidget& control) {
    const QRect place(control.mapTo(&window, QPoint(0, 0)), control.size());
    return window.grab(place.adjusted(-3, -3, 3, 3)).toImage();
}

class SignonWindowFocus : public testing::TestWithParam<std::string>,
                          protected SignonWindowMakings {
  protected:
    void SetUp() override {
        style_.reset(QStyleFactory::create(QString::fromStdString(GetParam())));
        ASSERT_NE(style_, nullptr) << GetParam();
    }
    std::unique_ptr<QStyle> style_;
};

TEST_P(SignonWindowFocus, EveryFocusableControlShowsItsFocus) {
    TfrmSignon form(logic);
    form.setStyle(style_.get());
    QList<QWidget*> focusable;
    for (QWidget* child : form.findChildren<QWidget*>()) {
        child->setStyle(style_.get());
        if ((child->focusPolicy() & Qt::TabFocus) && child->focusProxy() == nullptr) {
            focusable.append(child);
        }
    }
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // The window's six: both codes, both buttons, the check box and the viewer.
    ASSERT_EQ(focusable.size(), 6);
    for (QWidget* control : focusable) {
        SCOPED_TRACE(control->objectName().toStdString());
        QWidget* other = control == form.accessCode ? form.verifyCode : form.accessCode;
        other->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 2000));
        const QImage without = Surroundings(form, *control);
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
        const QImage with = Surroundings(form, *control);
        EXPECT_TRUE(with != without) << "the focus does not show";
    }
}

std::vector<std::string> Styles() {
    std::vector<std::string> names;
    for (const QString& key : QStyleFactory::keys()) {
        names.push_back(key.toStdString());
    }
    return names;
}

// Every style of this machine, among them the one a program gets by default.
INSTANTIATE_TEST_SUITE_P(Styles, SignonWindowFocus, testing::ValuesIn(Styles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
