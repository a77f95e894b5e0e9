#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points one environment variable elsewhere for the object's lifetime, and
// puts it back as it was when the object goes.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value);
    }
    ScopedVariable(const char* name, const char* value) : ScopedVariable(name, QByteArray(value)) {}
    ScopedVariable(const char* name, const QString& value)
        : ScopedVariable(name, value.toLocal8Bit()) {}
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};
