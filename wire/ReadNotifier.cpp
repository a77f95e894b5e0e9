#include "linkor/wire/ReadNotifier.h"

#include <QEvent>

ReadNotifier::ReadNotifier(qintptr socket, std::function<void()> readable)
    : QSocketNotifier(socket, QSocketNotifier::Read), readable_(std::move(readable)) {}

bool ReadNotifier::event(QEvent* event) {
    // The two events a socket notifier turns into its signals. Nothing of
    // the notifier is touched after the handler, which may delete it along
    // with its owner (a program deleting the component in a reply's handler).
    if (event->type() == QEvent::SockAct || event->type() == QEvent::SockClose) {
        readable_();
        return true;
    }
    return QSocketNotifier::event(event);
}
