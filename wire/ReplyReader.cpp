#include "linkor/wire/ReplyReader.h"

#include "linkor/wire/MessageEncoding.h"

bool ReplyReader::TakeSegment(QByteArrayView& rest, QByteArray& segment) {
    const qsizetype wanted = segmentLength_ - segment.size();
    // With a length of 0 nothing is taken and the segment counts as whole at once.
    const qsizetype taken = qMin(wanted, rest.size());
    if (taken > 0) {
        segment.append(rest.first(taken));
    }
    rest = rest.sliced(taken);
    return segment.size() == segmentLength_;
}

void ReplyReader::TakeWholeSegments(QByteArrayView& rest) {
    if (rest.size() < 2) {
        return;
    }
    const qsizetype security = static_cast<unsigned char>(rest[0]);
    // An early return leaves the input and the stage untouched, so the loop in Feed then takes the
    // same bytes piece by piece.
    if (rest.size() < 2 + security) {
        return;
    }
    // The second length stands right behind the security bytes: for 2 a b 0 x 4 it is at index 3,
    // and the data starts at index 4.
    const qsizetype application = static_cast<unsigned char>(rest[1 + security]);
    if (rest.size() < 2 + security + application) {
        return;
    }
    if (security > 0) {
        security_ = rest.sliced(1, security).toByteArray();
    }
    if (application > 0) {
        application_ = rest.sliced(2 + security, application).toByteArray();
    }
    rest = rest.sliced(2 + security + application);
    stage_ = Stage::Data;
}

ReplyReader::Status ReplyReader::Feed(QByteArrayView received) {
    return Feed(received, nullptr);
}

ReplyReader::Status ReplyReader::Feed(const QByteArray& block, qsizetype size) {
    return Feed(QByteArrayView(block.constData(), size), &block);
}

ReplyReader::Status ReplyReader::Feed(QByteArrayView received, const QByteArray* block) {
    if (status_ != Status::NeedMore) {
        return status_;
    }
    QByteArrayView rest = received;
    if (stage_ == Stage::SecurityLength) {
        TakeWholeSegments(rest);
    }
    while (!rest.isEmpty()) {
        switch (stage_) {
            case Stage::SecurityLength:
            case Stage::ApplicationLength:
                segmentLength_ = static_cast<unsigned char>(rest.front());
                rest = rest.sliced(1);
                stage_ = stage_ == Stage::SecurityLength ? Stage::Security : Stage::Application;
                break;
            case Stage::Security:
                if (TakeSegment(rest, security_)) {
                    stage_ = Stage::ApplicationLength;
                }
                break;
            case Stage::Application:
                if (TakeSegment(rest, application_)) {
                    stage_ = Stage::Data;
                }
                break;
            case Stage::Data:
                if (data_.Size() + rest.size() > dataLimit_ + 1) {
                    status_ = Status::TooLarge;
                    return status_;
                }
                if (rest.back() == EndOfMessage) {
                    rest.chop(1);
                    status_ = Status::Complete;
                }
                if (block != nullptr && data_.IsEmpty()) {
                    data_.Adopt(*block, rest.data() - block->constData(), rest.size(),
                                status_ == Status::NeedMore);
                } else {
                    data_.Append(rest, status_ == Status::NeedMore);
                }
                return status_;
        }
    }
    return status_;
}

char* ReplyReader::DataSpace(qsizetype wanted) {
    if (status_ != Status::NeedMore || stage_ != Stage::Data || data_.IsEmpty()) {
        return nullptr;
    }
    return data_.Space(wanted);
}

ReplyReader::Status ReplyReader::FeedDataSpace(qsizetype received) {
    data_.Commit(received);
    if (received == 0) {
        return status_;
    }
    if (data_.Size() > dataLimit_ + 1) {
        status_ = Status::TooLarge;
        return status_;
    }
    if (data_.Last() == EndOfMessage) {
        data_.ChopLast();
        status_ = Status::Complete;
    }
    return status_;
}
