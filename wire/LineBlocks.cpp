#include "linkor/wire/LineBlocks.h"

#include <algorithm>
#include <vector>

#include "linkor/base/AnsiCodePage.h"

namespace {

using TextData = QTypedArrayData<char16_t>;

// Asks for the count of a block that is looked at soon: the blocks of a
// long reply are far apart, and each would otherwise be waited for.
void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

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
                    Prefetch(blocks_[cursor_].d_ptr());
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

    qsizetype PooledChars() const { return pooledChars_; }
    // Each block goes with its last reference, the pool's or a line's.
    void LetGoOfAll() {
        blocks_.clear();
        blocks_.shrink_to_fit();
        pooledChars_ = 0;
        cursor_ = 0;
        searched_ = false;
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

void LineBlocks::LetGoOfPool() {
    pool.LetGoOfAll();
}

qsizetype LineBlocks::PooledChars() {
    return pool.PooledChars();
}

void LineBlocks::NextInput(const char* inputEnd) {
    inputEnd_ = inputEnd;
    runBegin_ = runEnd_ = nullptr;
}

void LineBlocks::AppendApart(LineSink& sink, const char* bytes, qsizetype size) {
    sink.Put(size == 0 ? QString() : codePage_.Decode(bytes, size));
}

void LineBlocks::StartRun(const char* bytes, qsizetype size) {
    if (used_ + size + 1 > BlockChars) {
        TakeBlock();
    }
    const qsizetype run = std::min(BlockChars - used_ - 1, qsizetype(inputEnd_ - bytes));
    codePage_.DecodeInto(bytes, run, reinterpret_cast<QChar*>(block_ + used_));
    runBegin_ = bytes;
    runEnd_ = bytes + run;
    runText_ = block_ + used_;
    used_ += run + 1;
}

void LineBlocks::TakeBlock() {
    Settle();
    bool pooled = false;
    header_ = pool.Take(BlockChars, block_, pooled);
    ownBlock_ = !pooled;
    // Nobody else holds the block while its lines are made (an idle one is
    // the pool's alone, a new one ours), so its count is written, not added
    // to: an atomic addition would wait for the text written before it.
    header_->ref_.storeRelaxed(1 + Prepaid);
    linesInBlock_ = 0;
    used_ = 0;
    ++blocksTaken_;
}

void LineBlocks::Settle() {
    if (header_ == nullptr) {
        return;
    }
    // Still only this thread's lines hold the block (see TakeBlock).
    const int unused = Prepaid - linesInBlock_ + (ownBlock_ ? 1 : 0);
    const int left = header_->ref_.loadRelaxed() - unused;
    if (left == 0) {
        TextData::deallocate(header_);
    } else {
        header_->ref_.storeRelaxed(left);
    }
    header_ = nullptr;
    block_ = nullptr;
}

namespace {

// Lets go of the strings in [at, end), one count for each run of one block,
// and leaves null strings there.
void LetGoOfRange(QString* at, QString* const end) {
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
            for (; at != runEnd; ++at) {
                QStringPrivate& forgotten = at->data_ptr();
                forgotten.d = nullptr;
                forgotten.ptr = nullptr;
                forgotten.size = 0;
            }
        }
        at = runEnd;
    }
}

}  // namespace

void ReleaseLines(QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    if (!lines.isDetached()) {
        lines = QStringList();
        return;
    }
    QString* const begin = lines.data();
    LetGoOfRange(begin, begin + lines.size());
    lines.clear();  // keeps the array
}

void TakeLinesToWriteOver(QStringList& lines, QStringList& into) {
    Q_ASSERT(into.isEmpty());
    if (lines.isDetached()) {
        into.swap(lines);
    }
    lines = QStringList();
}

LineSink::LineSink(QStringList& lines, qsizetype reusedFrom) : lines_(lines) {
    if (reusedFrom < lines.size()) {
        entries_ = lines_.data();
        next_ = entries_ + reusedFrom;
        end_ = entries_ + lines_.size();
    }
}

namespace {

constexpr qsizetype GrowthStep = 1024;

}  // namespace

void LineSink::Grow() {
    NoteWritten();
    const qsizetype count = Count();
    if (lines_.capacity() == count) {
        lines_.resize(count + 1);  // grows the array as an append would
    }
    // A step at a time, so that the array's pages are written no sooner than
    // its lines need them.
    lines_.resize(std::min(lines_.capacity(), count + GrowthStep));
    entries_ = lines_.data();
    next_ = entries_ + count;
    end_ = entries_ + lines_.size();
}

void LineSink::Put(QString&& line) {
    QStringPrivate& parts = line.data_ptr();
    TextData* const header = parts.d;
    char16_t* const text = parts.ptr;
    const qsizetype size = parts.size;
    parts.d = nullptr;  // the reference goes along
    parts.ptr = nullptr;
    parts.size = 0;
    Put(header, text, size);
}

LineSink::~LineSink() {
    NoteWritten();
    LetGoOfNoted();
}

void LineSink::NoteWritten() {
    if (written_ != nullptr) {
        if (notedRuns_ == MaxNoted) {
            LetGoOfNoted();
        }
        noted_[notedRuns_] = written_;
        notedCounts_[notedRuns_] = int(next_ - writtenFrom_);
        ++notedRuns_;
    }
    written_ = nullptr;
}

void LineSink::LetGoOfNoted() {
    for (int i = 0; i < notedRuns_; ++i) {
        if (noted_[i]->ref_.fetchAndSubOrdered(notedCounts_[i]) == notedCounts_[i]) {
            TextData::deallocate(noted_[i]);
        }
    }
    notedRuns_ = 0;
}

void LineSink::Finish() {
    NoteWritten();
    LetGoOfNoted();
    const qsizetype count = Count();
    if (count < lines_.size()) {
        LetGoOfRange(entries_ + count, entries_ + lines_.size());
        lines_.resize(count);
    }
}
