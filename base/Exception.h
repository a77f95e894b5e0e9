#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <stdexcept>

// The base exception of the library: limits of message composition and
// programming errors. Errors that the library reports by number derive from it
// as ELinkorError.
class LINKOR_EXPORT Exception : public std::runtime_error {
  public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& Message() const { return message_; }

  private:
    QString message_;
};

// A list index outside the list.
class LINKOR_EXPORT EListError : public Exception {
  public:
    using Exception::Exception;
};

// A value outside the range of its type, such as a count above 65535.
class LINKOR_EXPORT ERangeError : public Exception {
  public:
    using Exception::Exception;
};
