#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// Collects what the wire trace writes while it lives; the trace itself is
// switched on and off by logging rules, as a user does.
class CapturedTrace {
  public:
    CapturedTrace() {
        lines_.clear();
        previous_ = qInstallMessageHandler(&CapturedTrace::Handle);
    }
    ~CapturedTrace() {
        SwitchOff();
        qInstallMessageHandler(previous_);
    }
    CapturedTrace(const CapturedTrace&) = delete;
    CapturedTrace& operator=(const CapturedTrace&) = delete;

    void SwitchOn() { QLoggingCategory::setFilterRules(QStringLiteral("linkor.wire.debug=true")); }
    void SwitchOff() {
        QLoggingCategory::setFilterRules(QStringLiteral("linkor.wire.debug=false"));
    }
    const QStringList& Lines() const { return lines_; }

  private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) == QLatin1String("linkor.wire")) {
            lines_.append(text);
        }
    }
    static inline QStringList lines_;
    QtMessageHandler previous_;
};
