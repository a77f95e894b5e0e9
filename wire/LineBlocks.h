#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

class AnsiCodePage;

// The lines of a long reply are written one after the other into blocks of
// text, each line followed by the zero that ends every string's text, so
// that a block is one allocation for many lines. A line holds a reference to
// its block as a copy of a string does: a line that shares its block is
// copied before it is written to, so no line ever sees another change, and
// a block goes with the last of its lines.
//
// Blocks come from a pool kept on each thread, which holds a reference of
// its own to each: a block is written again only once no line holds it, so
// that a run of long replies does not fault in fresh pages for every reply.
// After each reply the pool keeps no more idle blocks than that reply took,
// and never more than MaxPooledChars characters of blocks.
//
// The references of a block's lines are counted once per block, not once
// per line: the block is paid for as many lines as it can hold when it is
// taken, and what its lines did not use is given back when the next block is
// taken or the lines are done. A line let go of before that (a failure on
// the way) only uses up what was paid.
// Where lines go: appended to a list, or written over the entries of an
// earlier list of lines taken with its array. An entry written over lets go
// of its string as the list is gone through, one count for the run of
// entries of one block, and the entries that no new line took are let go of
// at the end. Until then every entry is a whole string, new or old, so the
// list can go at any point. Appending grows the list's array as appending
// one by one would, and fills it with null strings a step at a time, written
// over in turn: a line costs the same whether it takes an earlier entry or a
// new one.
class LineSink {
  public:
    // `lines` from `reusedFrom` on are the earlier lines to be written over.
    LineSink(QStringList& lines, qsizetype reusedFrom);
    ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    // Takes the string whose parts are given, with the reference it holds.
    void Put(QTypedArrayData<char16_t>* header, char16_t* text, qsizetype size) {
        if (next_ == end_) {
            Grow();
        }
        QStringPrivate& entry = next_->data_ptr();
        if (entry.d != written_) {
            NoteWritten();
            written_ = entry.d;
            writtenFrom_ = next_;
        }
        ++next_;
        entry.d = header;
        entry.ptr = text;
        entry.size = size;
    }
    void Put(QString&& line);
    // No more lines: the earlier entries left over go.
    void Finish();

  private:
    // Room for more lines at the end of the list.
    void Grow();
    // The lines put so far, the list's entries before them included.
    qsizetype Count() const { return entries_ == nullptr ? lines_.size() : next_ - entries_; }
    // Notes the run of entries written over since the last; the counts are
    // given back a few runs at a time, since each one waits for the text
    // written before it to be stored.
    void NoteWritten();
    void LetGoOfNoted();

    QStringList& lines_;
    // The list's entries, while it has any from the first to be written on.
    QString* entries_ = nullptr;
    QString* next_ = nullptr;
    QString* end_ = nullptr;
    // The block of the entries written over from writtenFrom_ on.
    QTypedArrayData<char16_t>* written_ = nullptr;
    QString* writtenFrom_ = nullptr;
    static constexpr int MaxNoted = 8;
    QTypedArrayData<char16_t>* noted_[MaxNoted] = {};
    int notedCounts_[MaxNoted] = {};
    int notedRuns_ = 0;
};

class LineBlocks {
  public:
    explicit LineBlocks(const AnsiCodePage& codePage) : codePage_(codePage) {}
    ~LineBlocks();
    LineBlocks(const LineBlocks&) = delete;
    LineBlocks& operator=(const LineBlocks&) = delete;

    // The bytes of the lines that follow lie before `inputEnd`: a run of
    // them is decoded at once, up to there.
    void NextInput(const char* inputEnd);
    // Puts the line of `size` bytes at `bytes`, which comes after the lines
    // put since NextInput.
    void Append(LineSink& sink, const char* bytes, qsizetype size) {
        // An empty line and one too long for a block, in one comparison.
        if (std::size_t(size - 1) >= std::size_t(BlockChars - 1)) {
            AppendApart(sink, bytes, size);
            return;
        }
        // The lines of one input come in order, so a line lies in the run
        // unless it ends beyond it (or no run of this input began yet).
        if (bytes + size > runEnd_) {
            StartRun(bytes, size);
        }
        char16_t* const at = runText_ + (bytes - runBegin_);
        at[size] = u'\0';
        ++linesInBlock_;
        sink.Put(header_, at, size);
    }

    static constexpr qsizetype MaxPooledChars = qsizetype(72) << 20;

    // Whether these lines took a block of the pool or of their own.
    bool TookBlocks() const { return blocksTaken_ > 0; }

    // The pool lets go of all its blocks: an idle one goes at once, one that
    // lines still hold goes with the last of them.
    static void LetGoOfPool();
    // The characters of blocks this thread's pool holds.
    static qsizetype PooledChars();

  private:
    // Small enough to come from the heap rather than mapped pages of its own.
    static constexpr qsizetype BlockChars = 8192;
    // Every line but an empty one takes at least its zero.
    static constexpr int Prepaid = int(BlockChars);

    // An empty line, or one too long for a block.
    void AppendApart(LineSink& sink, const char* bytes, qsizetype size);
    // Decodes as many bytes from `bytes` on as the block has room for, one
    // character kept free behind them for the last line's zero.
    void StartRun(const char* bytes, qsizetype size);
    void TakeBlock();
    // Gives back what the block's lines did not use of what was paid.
    void Settle();

    const AnsiCodePage& codePage_;
    QTypedArrayData<char16_t>* header_ = nullptr;
    char16_t* block_ = nullptr;
    // The block was not taken into the pool: its own reference is ours.
    bool ownBlock_ = false;
    int linesInBlock_ = 0;
    qsizetype used_ = BlockChars;
    qsizetype blocksTaken_ = 0;
    const char* inputEnd_ = nullptr;
    // The bytes decoded into the block at runText_.
    const char* runBegin_ = nullptr;
    const char* runEnd_ = nullptr;
    char16_t* runText_ = nullptr;
};

// Empties a list of lines whose array nobody else shares, keeping the array
// for the next lines: the lines of one block let go of it together, one
// count for all of them. A shared list is only let go of.
void ReleaseLines(QStringList& lines);
// Takes `lines` over into `into` (empty) with its entries, to be written
// over through a LineSink, when nobody else shares its array; else lets go
// of them.
void TakeLinesToWriteOver(QStringList& lines, QStringList& into);
