#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

// When a connection last did something (a request came, a reply went),
// written on the connection's thread and read by the listener's when it
// must choose which connection makes room for a new one.
class ConnectionActivity {
  public:
    ConnectionActivity() { Touch(); }

    void Touch() { last_.store(Now(), std::memory_order_relaxed); }
    // On the steady clock, in its own ticks: only ever compared.
    std::int64_t Last() const { return last_.load(std::memory_order_relaxed); }

  private:
    static std::int64_t Now() {
        return static_cast<std::int64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }

    std::atomic<std::int64_t> last_{0};
};

using ActivityPtr = std::shared_ptr<ConnectionActivity>;
