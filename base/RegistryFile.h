#pragma once

#include <QFileDevice>
#include <QList>
#include <QString>
#include <optional>

// One registry tree kept in a text file: each key is a section "[Key\Path]",
// each value a line "name=data", in the order the values were first written.
// Every read loads the file afresh, so a change made by another process (or a
// write that failed) never lingers in a cache.
class RegistryFile {
  public:
    struct Value {
        QString name;
        QString data;
    };

    explicit RegistryFile(QString path) : path_(std::move(path)) {}

    const QString& Path() const { return path_; }

    // The key's values in order; empty optional when the key is missing (a key
    // exists while it holds a value or has a subkey).
    std::optional<QList<Value>> Values(const QString& key) const;
    std::optional<QString> Read(const QString& key, const QString& name) const;

    // Replaces the value in place or appends it to its key. False when the
    // tree cannot be written; the file is then left as it was. `permissions`
    // is what a newly written file gets.
    bool Write(const QString& key, const QString& name, const QString& data,
               QFileDevice::Permissions permissions = DefaultPermissions);
    bool Remove(const QString& key, const QString& name,
                QFileDevice::Permissions permissions = DefaultPermissions);

    static constexpr QFileDevice::Permissions DefaultPermissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
        QFileDevice::ReadOther;

    // A key path as sections name it: backslashes between the parts, none at
    // either end.
    static QString NormalizedKey(const QString& key);

  private:
    QString path_;
};
