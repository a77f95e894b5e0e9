#pragma once

#include <QString>
#include <optional>

// The user's terminal (the controlling terminal, /dev/tty), apart from
// standard input and output, which may be pipes. Without one every prompt
// fails and texts go to standard error.
class Terminal {
  public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Available() const { return fd_ >= 0; }

    void Write(const QString& text);
    // One line typed after the prompt; none at end of input or without a
    // terminal. With echo off nothing typed is shown.
    std::optional<QString> ReadLine(const QString& prompt, bool echo = true);

  private:
    int fd_ = -1;
};
