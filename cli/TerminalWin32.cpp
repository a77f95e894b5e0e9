#include <windows.h>

#include <QByteArray>
#include <cstdio>

#include "linkor/cli/Terminal.h"

namespace {

constexpr qsizetype MaxLineLength = 4096;

// The console mode to put back if Ctrl-C or a closed window ends the program
// while echo is off, so that the console is left echoing.
HANDLE hiddenPromptInput = nullptr;
DWORD echoingMode = 0;

BOOL WINAPI RestoreEchoAndEnd(DWORD) {
    if (hiddenPromptInput != nullptr) {
        SetConsoleMode(hiddenPromptInput, echoingMode);
    }
    return FALSE;  // the next handler, in the end the default one, ends the program
}

HANDLE OpenConsole(const wchar_t* name) {
    const HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Echo off for the lifetime of the object; put back also when reading fails
// or Ctrl-C ends the program.
class EchoOff {
  public:
    explicit EchoOff(HANDLE input) : input_(input) {
        if (!GetConsoleMode(input_, &saved_)) {
            return;
        }
        echoingMode = saved_;
        hiddenPromptInput = input_;
        SetConsoleCtrlHandler(RestoreEchoAndEnd, TRUE);
        active_ = SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (active_) {
            SetConsoleMode(input_, saved_);
        }
        SetConsoleCtrlHandler(RestoreEchoAndEnd, FALSE);
        hiddenPromptInput = nullptr;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

}  // namespace

Terminal::Terminal() : input_(OpenConsole(L"CONIN$")), output_(OpenConsole(L"CONOUT$")) {}

Terminal::~Terminal() {
    if (input_ != nullptr) {
        CloseHandle(input_);
    }
    if (output_ != nullptr) {
        CloseHandle(output_);
    }
}

void Terminal::Write(const QString& text) {
    if (output_ == nullptr) {
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    const std::wstring wide = text.toStdWString();
    DWORD written = 0;
    WriteConsoleW(output_, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

std::optional<QString> Terminal::ReadLine(const QString& prompt, bool echo) {
    if (!Available()) {
        return std::nullopt;
    }
    Write(prompt);
    std::optional<EchoOff> quiet;
    if (!echo) {
        quiet.emplace(input_);
    }
    QString line;
    for (;;) {
        wchar_t c = 0;
        DWORD read = 0;
        if (!ReadConsoleW(input_, &c, 1, &read, nullptr) || read == 0) {
            return std::nullopt;
        }
        if (c == L'\n') {
            break;
        }
        if (c != L'\r' && line.size() < MaxLineLength) {
            line += QChar(static_cast<char16_t>(c));
        }
    }
    if (!echo) {
        Write(QStringLiteral("\r\n"));  // the line end that the hidden input did not show
    }
    return line;
}
