#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>

// The start of the last call message a connection composed, up to its
// parameters: the header, the version and the procedure's name. A program
// mostly calls the same procedures again, and the next message for the same
// procedure copies these bytes instead of composing them again.
class CallMessageStart {
  public:
    bool Holds(const QString& api, const QString& version, int countWidth) const {
        return countWidth == countWidth_ && Same(api, api_) && Same(version, version_);
    }
    const QByteArray& Bytes() const { return bytes_; }
    void Keep(const QString& api, const QString& version, int countWidth, const char* bytes,
              qsizetype size) {
        api_ = api;
        version_ = version;
        countWidth_ = countWidth;
        bytes_.resize(size);
        std::memcpy(bytes_.data(), bytes, static_cast<std::size_t>(size));
    }

  private:
    // Mostly the very storage of the last call's text, which the copy kept
    // here keeps from being changed in place.
    static bool Same(const QString& text, const QString& kept) {
        return (text.constData() == kept.constData() && text.size() == kept.size()) || text == kept;
    }

    QString api_;
    QString version_;
    int countWidth_ = -1;
    QByteArray bytes_;
};
