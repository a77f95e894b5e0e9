#pragma once

#include <QString>
#include <optional>

// The user's terminal (the controlling terminal, /dev/tty; the console,
// CONIN$ and CONOUT$, on Windows), apart from standard input and output,
// which may be pipes. Without one every prompt fails and texts go to
// standard error.
class Terminal {
  public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

#ifdef _WIN32
    bool Available() const {
        return input_ != nullptr && output_ != nullptr;
    }
#else
    bool Available() const {
        return fd_ >= 0;
    }
#endif

    void Write(const QString& text);
    // One line typed after the prompt; none at end of input or without a
    // terminal. With echo off nothing typed is shown.
    std::optional<QString> ReadLine(const QString& prompt, bool echo = true);

  private:
#ifdef _WIN32
    void* input_ = nullptr;
    void* output_ = nullptr;
#else
    int fd_ = -1;
#endif
};
