#include "linkor/server/DescriptorWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "linkor/server/PlainClientSocket.h"

namespace {
// Ready sockets taken per turn; more wait for the next turn.
constexpr int MaxEventsPerTurn = 256;
}  // namespace

DescriptorWatch::DescriptorWatch(QObject* parent)
    : QObject(parent),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      notifier_(epoll_, QSocketNotifier::Read) {
    notifier_.setEnabled(epoll_ >= 0);
    connect(&notifier_, &QSocketNotifier::activated, this, &DescriptorWatch::OnReady);
}

DescriptorWatch::~DescriptorWatch() {
    notifier_.setEnabled(false);
    if (epoll_ >= 0) {
        ::close(epoll_);
    }
}

int DescriptorWatch::Watch(int descriptor, PlainClientSocket* socket, bool watched, bool reading,
                           bool writing) {
    epoll_event event{};
    event.events = (reading ? EPOLLIN : 0u) | (writing ? EPOLLOUT : 0u);
    event.data.ptr = socket;
    if (event.events == 0) {
        if (watched) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
        }
        return 0;
    }
    if (::epoll_ctl(epoll_, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, descriptor, &event) != 0) {
        return errno;
    }
    return 0;
}

// Sockets are deleted later, never during a turn, so each pointer taken
// here is still good; one closed meanwhile ignores its readiness.
void DescriptorWatch::OnReady() {
    std::array<epoll_event, MaxEventsPerTurn> events;
    const int count = ::epoll_wait(epoll_, events.data(), MaxEventsPerTurn, 0);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t ready = events[i].events;
        auto* socket = static_cast<PlainClientSocket*>(events[i].data.ptr);
        socket->OnReady((ready & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0,
                        (ready & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0);
    }
}
