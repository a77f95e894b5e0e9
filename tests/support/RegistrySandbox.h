#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// A fresh, empty registry for the lifetime of the object; the previous one
// comes back afterwards. Caches of values read from the registry are reset.
class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
