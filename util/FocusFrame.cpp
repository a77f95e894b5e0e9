#include "linkor/util/FocusFrame.h"

#include <QApplication>
#include <QFocusFrame>

void FrameTheFocus(QWidget& window) {
    // A child of the window, so it goes with it; it moves to each control's
    // parent while it frames that control.
    auto* frame = new QFocusFrame(&window);
    frame->setObjectName(QStringLiteral("focusFrame"));
    QWidget* const framed = &window;
    QObject::connect(qApp, &QApplication::focusChanged, frame,
                     [frame, framed](QWidget* /*before*/, QWidget* now) {
                         const bool inside =
                             now != nullptr && now != framed && now->window() == framed;
                         frame->setWidget(inside ? now : nullptr);
                     });
}
