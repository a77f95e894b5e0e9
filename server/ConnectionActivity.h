#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// When a connection last did something (a request came, a reply went),
// written on the connection's thread and read by the listener's when it
// must choose which connection makes room for a new one. Each is on a cache
// line of its own: they are made one after another on the listener's
// thread, and neighbours are touched by different workers with every call.
class alignas(64) ConnectionActivity {
  public:
    ConnectionActivity() { Touch(); }

    void Touch() { Touch(std::chrono::steady_clock::now()); }
    // At `now`, when the caller has the time already.
    void Touch(std::chrono::steady_clock::time_point now) {
        last_.store(static_cast<std::int64_t>(now.time_since_epoch().count()),
                    std::memory_order_relaxed);
    }
    // On the steady clock, in its own ticks: only ever compared.
    std::int64_t Last() const { return last_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> last_{0};
};

using ActivityPtr = std::shared_ptr<ConnectionActivity>;
