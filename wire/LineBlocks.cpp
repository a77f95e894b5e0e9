#include "linkor/wire/LineBlocks.h"

#include <algorithm>
#include <vector>

#include "linkor/base/AnsiCodePage.h"

namespace {

using TextData = QTypedArrayData<char16_t>;

// Whether nobody but the pool holds the block. Acquiring: the last line let
// go of it, perhaps on another thread, before the block is written again.
bool Idle(QStringPrivate& block) {
    return block.d_ptr()->ref_.loadAcquire() == 1;
}

// The blocks of this thread's replies, each with a reference of the pool's.
class BlockPool {
  public:
    // An idle block, or a new one; `pooled` says whether the pool holds it.
    TextData* Take(qsizetype chars, char16_t*& data, bool& pooled) {
        if (!searched_) {
            for (std::size_t tried = 0; tried < blocks_.size(); ++tried) {
                QStringPrivate& block = blocks_[cursor_];
                cursor_ = cursor_ + 1 == blocks_.size() ? 0 : cursor_ + 1;
                if (Idle(block)) {
                    data = block.data();
                    pooled = true;
                    return block.d_ptr();
                }
            }
            // None is idle: none is looked for again before the reply ends.
            searched_ = true;
        }
        auto [header, text] = TextData::allocate(chars);
        Q_CHECK_PTR(text);
        data = text;
        pooled = pooledChars_ + chars <= LineBlocks::MaxPooledChars;
        if (pooled) {
            // The pool takes over the reference the allocation made.
            blocks_.emplace_back(header, text, 0);
            pooledChars_ += chars;
        }
        return header;
    }

    // A reply is done: lets go of the idle blocks beyond `keepIdle`.
    void ReplyDone(qsizetype keepIdle, qsizetype chars) {
        searched_ = false;
        qsizetype idle = 0;
        const auto kept = std::remove_if(blocks_.begin(), blocks_.end(), [&](auto& block) {
            return Idle(block) && ++idle > keepIdle;
        });
        pooledChars_ -= qsizetype(blocks_.end() - kept) * chars;
        blocks_.erase(kept, blocks_.end());
        cursor_ = 0;
    }

  private:
    std::vector<QStringPrivate> blocks_;
    qsizetype pooledChars_ = 0;
    std::size_t cursor_ = 0;
    bool searched_ = false;
};

thread_local BlockPool pool;

}  // namespace

LineBlocks::~LineBlocks() {
    Settle();
    if (blocksTaken_ > 0) {
        pool.ReplyDone(blocksTaken_, BlockChars);
    }
}

void LineBlocks::NextInput(const char* inputEnd) {
    inputEnd_ = inputEnd;
    runBegin_ = runEnd_ = nullptr;
}

void LineBlocks::Append(QStringList& lines, const char* bytes, qsizetype size) {
    if (size == 0) {
        lines.append(QString());
        return;
    }
    if (size >= BlockChars) {
        lines.append(codePage_.Decode(bytes, size));
        return;
    }
    if (bytes < runBegin_ || bytes + size > runEnd_) {
        StartRun(bytes, size);
    }
    char16_t* const at = block_ + runOffset_ + (bytes - runBegin_);
    at[size] = u'\0';
    ++linesInBlock_;
    lines.append(QString(QStringPrivate(header_, at, size)));
}

void LineBlocks::StartRun(const char* bytes, qsizetype size) {
    if (used_ + size + 1 > BlockChars) {
        TakeBlock();
    }
    const qsizetype run = std::min(BlockChars - used_ - 1, qsizetype(inputEnd_ - bytes));
    codePage_.DecodeInto(bytes, run, reinterpret_cast<QChar*>(block_ + used_));
    runBegin_ = bytes;
    runEnd_ = bytes + run;
    runOffset_ = used_;
    used_ += run + 1;
}

void LineBlocks::TakeBlock() {
    Settle();
    bool pooled = false;
    header_ = pool.Take(BlockChars, block_, pooled);
    ownBlock_ = !pooled;
    header_->ref_.fetchAndAddRelaxed(Prepaid);
    linesInBlock_ = 0;
    used_ = 0;
    ++blocksTaken_;
}

void LineBlocks::Settle() {
    if (header_ == nullptr) {
        return;
    }
    const int unused = Prepaid - linesInBlock_ + (ownBlock_ ? 1 : 0);
    if (header_->ref_.fetchAndSubOrdered(unused) == unused) {
        TextData::deallocate(header_);
    }
    header_ = nullptr;
    block_ = nullptr;
}

void ReleaseLines(QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    if (!lines.isDetached()) {
        lines = QStringList();
        return;
    }
    QString* at = lines.data();
    QString* const end = at + lines.size();
    while (at != end) {
        TextData* const header = at->data_ptr().d_ptr();
        QString* runEnd = at + 1;
        while (runEnd != end && runEnd->data_ptr().d_ptr() == header) {
            ++runEnd;
        }
        if (header != nullptr) {
            const int count = int(runEnd - at);
            if (header->ref_.fetchAndSubOrdered(count) == count) {
                TextData::deallocate(header);
            }
            // Let go of above: each string only forgets its block.
            for (; at != runEnd; ++at) {
                QStringPrivate& forgotten = at->data_ptr();
                forgotten.d = nullptr;
                forgotten.ptr = nullptr;
                forgotten.size = 0;
            }
        }
        at = runEnd;
    }
    lines.clear();  // keeps the array
}
