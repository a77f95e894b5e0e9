#pragma once

#include <QSocketNotifier>
#include <functional>

// A read notifier that calls its handler straight from its event: a plain
// socket notifier emits two signals for every wake-up, a cost that each
// asynchronous call pays once.
class ReadNotifier : public QSocketNotifier {
  public:
    ReadNotifier(qintptr socket, std::function<void()> readable);

  protected:
    bool event(QEvent* event) override;

  private:
    std::function<void()> readable_;
};
