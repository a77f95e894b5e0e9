/*
 * Parses requests from a byte stream that may arrive in pieces of any size. Feed appends to
 * buffer_, and Next runs StepOnce until a request is finished, more bytes are needed or the stream
 * is broken. Each step takes one whole item at pos_ and sets the stage that follows. Two kinds of
 * failure are kept apart: Break gives up the stream for good, while OverLimit marks a request as
 * refused but reads it to its end, so that the next one is still found.
 */
#include "linkor/server/RequestReader.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/wire/MessageEncoding.h"

namespace {

constexpr char Magic[] = "[ZQR]";
constexpr qsizetype MagicLength = 5;
constexpr qsizetype HeaderLength = 5;
// Five digits give lengths up to 99999, so adding them up cannot overflow.
constexpr int MaxCountWidth = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decodes into the string's own storage, which the name and version of
// successive requests reuse rather than allocate each time. They mostly
// keep their length, and resizing is a call into Qt each time.
void DecodeInPlace(QString& text, const char* bytes, qsizetype size) {
    if (text.size() != size) {
        text.resize(size);
    }
    // The text has room for one QChar a byte; the returned end tells how many were written, and
    // the text is shortened if there were fewer.
    const QChar* end = AnsiCodePage::Active().DecodeInto(bytes, size, text.data());
    if (end - text.constData() != size) {
        text.resize(end - text.constData());
    }
}

}  // namespace

// After a break new bytes are dropped, so the buffer does not grow.
void RequestReader::Feed(QByteArrayView bytes) {
    if (!broken_) {
        buffer_.append(bytes.data(), bytes.size());
    }
}

// One call yields at most one request. The buffer may hold several, so call it again until it
// returns NeedMore.
RequestReader::Status RequestReader::Next() {
    while (!broken_) {
        if (stage_ == Stage::Done) {
            return Finish();
        }
        const Step step = StepOnce();
        if (step == Step::Broken) {
            break;
        }
        // While a request is incomplete every byte fed belongs to it.
        const qsizetype taken = step == Step::NeedMore ? buffer_.size() - start_ : pos_ - start_;
        // With a limit of 1000, an unfinished request is broken off as soon as 1001 bytes are
        // buffered, whatever length it announces. For an item just taken only the bytes up to pos_
        // count, as those behind may belong to the next request.
        if (taken > limits_.maxMessageBytes) {
            Break(QStringLiteral("The request is longer than %1 bytes.")
                      .arg(limits_.maxMessageBytes));
            break;
        }
        if (step == Step::NeedMore) {
            return Status::NeedMore;
        }
    }
    return Status::Broken;
}

// Drops only the bytes of this request and keeps those behind it. The request and the reason stay
// readable until a later Next begins another request, which resets them.
RequestReader::Status RequestReader::Finish() {
    const Status status = overLimit_ ? Status::Refused : Status::Complete;
    buffer_.remove(0, pos_);
    start_ = 0;
    pos_ = 0;
    stage_ = Stage::Magic;
    return status;
}

// A step that lacks bytes changes neither pos_ nor stage_, so the same item is tried again from
// its first byte after the next Feed.
RequestReader::Step RequestReader::StepOnce() {
    switch (stage_) {
        case Stage::Magic:
            return TakeMagic();
        case Stage::Header:
            return TakeHeader();
        case Stage::Version: {
            const Step step = TakeShortText(request_.version, limits_.maxVersionLength, "version");
            if (step == Step::Advanced) {
                stage_ = Stage::Name;
            }
            return step;
        }
        case Stage::Name: {
            const Step step = TakeShortText(request_.name, limits_.maxNameLength, "name");
            if (step == Step::Advanced) {
                // A name that was too long is empty here as well, but has its own reason already.
                if (request_.name.isEmpty() && !overLimit_) {
                    OverLimit(QStringLiteral("The request names no procedure."));
                }
                stage_ = Stage::AfterName;
            }
            return step;
        }
        case Stage::AfterName:
            return TakeAfterName();
        case Stage::EntryType:
            return TakeEntryType();
        case Stage::Value: {
            // Read into a local first, since a parameter beyond the limit has no place to store it
            // and its bytes must be passed over all the same.
            QString text;
            const Step step = TakeLongText(text);
            if (step == Step::Advanced) {
                if (RequestParam* param = CurrentParam()) {
                    param->value = std::move(text);
                }
                stage_ = Stage::EntryEnd;
            }
            return step;
        }
        case Stage::EntryEnd:
        case Stage::EmptyEnd:
            return TakeMarker('f', Stage::EntryType, "the end of a parameter");
        case Stage::ListSubscript: {
            const Step step = TakeLongText(subscript_);
            if (step == Step::Advanced) {
                stage_ = Stage::ListAfterSubscript;
            }
            return step;
        }
        case Stage::ListAfterSubscript:
            return TakeListAfterSubscript();
        case Stage::ListValue: {
            QString text;
            const Step step = TakeLongText(text);
            if (step == Step::Advanced) {
                BeginEntry();
                RequestParam* param = CurrentParam();
                // BeginEntry has counted this entry already: with a limit of 100 the 100th is
                // stored, while the 101st is read and dropped.
                if (param != nullptr && entryCount_ <= limits_.maxListEntries) {
                    param->entries.emplace_back(std::move(subscript_), std::move(text));
                }
                // A dropped entry has not moved its subscript out, so it is emptied here for both
                // cases.
                subscript_.clear();
                stage_ = Stage::ListNext;
            }
            return step;
        }
        case Stage::ListNext:
            return TakeListNext();
        case Stage::Done:
            break;
    }
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeMagic() {
    if (Available() < MagicLength) {
        // Refuse a stranger's bytes at once rather than wait for five of them.
        for (qsizetype i = 0; i < Available(); ++i) {
            if (buffer_[pos_ + i] != Magic[i]) {
                return Break(QStringLiteral("The request does not begin with [ZQR]."));
            }
        }
        return Step::NeedMore;
    }
    if (QByteArrayView(buffer_.constData() + pos_, MagicLength) != QByteArrayView(Magic)) {
        return Break(QStringLiteral("The request does not begin with [ZQR]."));
    }
    // The magic is complete, so a new request begins: what the last one left is reset only now.
    pos_ += MagicLength;
    request_.isCommand = false;
    request_.countWidth = 0;
    // The name and version keep their storage: each request sets them anew.
    request_.params.clear();
    reason_.clear();
    overLimit_ = false;
    paramCount_ = 0;
    entryCount_ = 0;
    subscript_.clear();
    stage_ = Stage::Header;
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeHeader() {
    if (Available() < HeaderLength) {
        return Step::NeedMore;
    }
    // "11302" is a call whose lengths have 3 digits, "10304" a command with the same width.
    const char* h = buffer_.constData() + pos_;
    const bool call = h[0] == '1' && h[1] == '1';
    const bool command = h[0] == '1' && h[1] == '0';
    if (!call && !command) {
        return Break(QStringLiteral("The request header names no known message kind."));
    }
    if (h[2] < '1' || h[2] > '0' + MaxCountWidth) {
        return Break(QStringLiteral("The request header has a count width outside 1 to %1.")
                         .arg(MaxCountWidth));
    }
    if (h[3] != '0' || h[4] != (call ? '2' : '4')) {
        return Break(QStringLiteral("The request header is not well formed."));
    }
    request_.isCommand = command;
    request_.countWidth = h[2] - '0';
    if (command) {
        // A command carries no version, and the kept text would still show that of an earlier
        // call.
        request_.version.resize(0);
    }
    pos_ += HeaderLength;
    stage_ = command ? Stage::Name : Stage::Version;
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeShortText(QString& text, int maxLength, const char* what) {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    // Through unsigned char, as lengths from 128 to 255 would be negative where char is signed.
    const int length = static_cast<unsigned char>(buffer_[pos_]);
    if (Available() < 1 + length) {
        return Step::NeedMore;
    }
    // Looked at only once the whole text is there, so that pos_ can step over it to the next
    // field.
    if (length > maxLength) {
        OverLimit(QStringLiteral("The %1 in the request is longer than %2 characters.")
                      .arg(QLatin1String(what))
                      .arg(maxLength));
        text.resize(0);
    } else {
        DecodeInPlace(text, buffer_.constData() + pos_ + 1, length);
    }
    pos_ += 1 + length;
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeAfterName() {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    const char c = buffer_[pos_];
    if (c == '5') {
        ++pos_;
        stage_ = Stage::EntryType;
        return Step::Advanced;
    }
    // Only a command may end right after its name; a call needs the parameter section, even an
    // empty one.
    if (c == EndOfMessage && request_.isCommand) {
        ++pos_;
        stage_ = Stage::Done;
        return Step::Advanced;
    }
    return Break(QStringLiteral("The request has no parameter section after its name."));
}

RequestReader::Step RequestReader::TakeEntryType() {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    const char c = buffer_[pos_];
    // Every known type byte is consumed below the switch. The end of the message may come here
    // directly, which gives a request without parameters.
    switch (c) {
        case EndOfMessage:
            stage_ = Stage::Done;
            break;
        case '0':
            BeginParam(TParamType::literal);
            stage_ = Stage::Value;
            break;
        case '1':
            BeginParam(TParamType::reference);
            stage_ = Stage::Value;
            break;
        case '5':
            BeginParam(TParamType::stream);
            stage_ = Stage::Value;
            break;
        case '2':
        case '3':
            BeginParam(c == '2' ? TParamType::list : TParamType::global);
            // Counted for each list, so the limit holds for one list and not for the whole
            // request.
            entryCount_ = 0;
            stage_ = Stage::ListSubscript;
            break;
        case '4':
            BeginParam(TParamType::empty);
            stage_ = Stage::EmptyEnd;
            break;
        default:
            return Break(QStringLiteral("The request holds a parameter of an unknown type."));
    }
    ++pos_;
    return Step::Advanced;
}

// With a width of 3, "005hello" gives the length 5 and takes 8 bytes. The length is read again on
// each try until all the bytes have come.
RequestReader::Step RequestReader::TakeLongText(QString& text) {
    const int width = request_.countWidth;
    if (Available() < width) {
        return Step::NeedMore;
    }
    qsizetype length = 0;
    for (int i = 0; i < width; ++i) {
        const char c = buffer_[pos_ + i];
        if (!IsDigit(c)) {
            return Break(QStringLiteral("A length in the request is not a decimal number."));
        }
        length = length * 10 + (c - '0');
    }
    if (Available() < width + length) {
        return Step::NeedMore;
    }
    text = AnsiCodePage::Active().Decode(buffer_.constData() + pos_ + width, length);
    pos_ += width + length;
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeMarker(char expected, Stage next, const char* what) {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    if (buffer_[pos_] != expected) {
        return Break(QStringLiteral("The request lacks %1.").arg(QLatin1String(what)));
    }
    ++pos_;
    stage_ = next;
    return Step::Advanced;
}

RequestReader::Step RequestReader::TakeListAfterSubscript() {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    const char c = buffer_[pos_];
    // The digit is not consumed: it is the first of the value's length, which TakeLongText reads
    // next.
    if (IsDigit(c)) {
        stage_ = Stage::ListValue;
        return Step::Advanced;
    }
    // A list without entries is sent as one empty subscript and the end mark, "000f" at width 3.
    // After a first entry or a subscript with text the same mark is an error.
    if (c == 'f' && entryCount_ == 0 && subscript_.isEmpty()) {
        ++pos_;
        stage_ = Stage::EntryType;
        return Step::Advanced;
    }
    return Break(QStringLiteral("A list in the request is not well formed."));
}

RequestReader::Step RequestReader::TakeListNext() {
    if (Available() < 1) {
        return Step::NeedMore;
    }
    const char c = buffer_[pos_];
    if (c != 't' && c != 'f') {
        return Break(QStringLiteral("A list in the request is not well formed."));
    }
    ++pos_;
    // A 't' announces another entry, an 'f' ends the list and its parameter together.
    stage_ = c == 't' ? Stage::ListSubscript : Stage::EntryType;
    return Step::Advanced;
}

// Final for this reader: without a sound request there is no telling where the next one starts.
// The buffered bytes are dropped, and Next returns Broken from then on.
RequestReader::Step RequestReader::Break(const QString& reason) {
    broken_ = true;
    reason_ = reason;
    buffer_.clear();
    start_ = 0;
    pos_ = 0;
    return Step::Broken;
}

// The first reason is kept, as later ones may only follow from it.
void RequestReader::OverLimit(const QString& reason) {
    if (!overLimit_) {
        overLimit_ = true;
        reason_ = reason;
    }
}

void RequestReader::BeginParam(TParamType type) {
    // Counted even when it is not stored, since CurrentParam tells by this count that the
    // parameter being read was dropped.
    ++paramCount_;
    if (paramCount_ > limits_.maxParams) {
        OverLimit(
            QStringLiteral("The request has more than %1 parameters.").arg(limits_.maxParams));
        return;
    }
    RequestParam param;
    param.type = type;
    request_.params.push_back(std::move(param));
}

void RequestReader::BeginEntry() {
    ++entryCount_;
    if (entryCount_ > limits_.maxListEntries) {
        OverLimit(QStringLiteral("A list in the request has more than %1 entries.")
                      .arg(limits_.maxListEntries));
    }
}

RequestParam* RequestReader::CurrentParam() {
    // With a limit of 2, the value of a third parameter would otherwise overwrite that of the
    // second, which is still the last one stored.
    if (paramCount_ > limits_.maxParams || request_.params.empty()) {
        return nullptr;
    }
    return &request_.params.back();
}
