#pragma once

#include "linkor/base/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

// The kind of a call parameter; the ordinals are part of the model.
enum class TParamType { literal, reference, list, global, empty, stream, undefined };

// The value of one list entry.
struct LINKOR_EXPORT TString {
    QString Str;
};

class TParamRecord;
class TParams;

// A subscripted list value. Subscripts are unique without regard to letter
// case. Entries keep their order of first addition, or stand sorted while
// Sorted is on. A case-insensitive index finds a subscript without scanning.
// While sorted, additions go to the end and are merged into place when the
// order is next read, so filling a sorted list stays O(n log n).
//
// The texts of all entries stand one after another in one buffer, the
// entries (where their texts stand) in one array in order of addition, and
// the index is an open-addressed table of entry numbers; a sorted list reads
// them through an order of its own. So an entry costs no allocation and no
// reference count, clearing frees nothing one by one, and a walk in list
// order reads memory front to back. Clearing keeps the capacity of all of
// them, so a call that fills a list of about the size of the last one
// allocates nothing.
//
// A write appends its entry; the index takes in what was appended in
// batches, at the latest when the list is next read, and merges an entry
// whose subscript is already there into the earlier one. A batch hashes its
// subscripts first and fetches their index slots ahead of use, so a long
// list does not wait on memory for every entry. What a reader sees is the
// same as if every write had looked its subscript up at once.
//
// Plain objects, not QObjects: a call makes and drops them all the time, and
// the only thing the owner chain is needed for is naming an entry in the
// undefined-subscript text.
class LINKOR_EXPORT TMult {
  public:
    explicit TMult(TParamRecord* AOwner = nullptr);
    ~TMult();
    TMult(const TMult&) = delete;
    TMult& operator=(const TMult&) = delete;

    // The component name that the undefined-subscript text starts with.
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    TParamRecord* Owner() const { return owner_; }

    QString GetFMultiple(const QString& Index) const;
    void SetFMultiple(const QString& Index, const QString& value);
    QString MultArray(const QString& Index) const { return GetFMultiple(Index); }
    void SetMultArray(const QString& Index, const QString& value) { SetFMultiple(Index, value); }

    std::uint16_t Count() const;
    QString First() const;
    QString Last() const;
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

    int Position(const QString& Subscript) const;
    // The subscript at a 0-based position; empty text outside the list.
    QString Subscript(qsizetype Position) const { return SubscriptView(Position).toString(); }
    // The value at a 0-based position; empty text outside the list.
    QString ValueAt(qsizetype Position) const { return ValueView(Position).toString(); }
    // The same texts without a copy, for a walk in list order that reads each
    // entry without a lookup. A view holds until the list is next changed.
    QStringView SubscriptView(qsizetype Position) const {
        return Inside(Position) ? TextOf(entries_[EntryAt(Position)].subscript) : QStringView();
    }
    QStringView ValueView(qsizetype Position) const {
        return Inside(Position) ? TextOf(entries_[EntryAt(Position)].value) : QStringView();
    }
    // Replaces the value at a 0-based position inside the list.
    void SetValueAt(qsizetype Position, const QString& value);
    // Calls visit(subscript, value) for the entries in list order while it
    // returns true; the cheapest walk, for a message composer.
    template <typename Visit>
    void Walk(Visit&& visit) const {
        Indexed();
        if (sorted_) {
            Settle();
        }
        // Held in locals: what visit writes cannot be taken to move them.
        const Entry* const entries = entries_.data();
        const std::size_t count = entries_.size();
        const char16_t* const text = text_.get();
        const std::uint32_t* const order = sorted_ ? order_.data() : nullptr;
        for (std::size_t p = 0; p < count; ++p) {
            const Entry& entry = entries[order != nullptr ? order[p] : p];
            if (!visit(QStringView(text + entry.subscript.at, entry.subscript.size),
                       QStringView(text + entry.value.at, entry.value.size))) {
                return;
            }
        }
    }
    QString Order(const QString& StartSubscript, int Direction) const;

    void Assign(const TMult& Source);
    void Assign(const QStringList& Source);
    void Clear();

    // The number of entries, without the 16-bit limit of Count.
    qsizetype Size() const {
        Indexed();
        return static_cast<qsizetype>(entries_.size());
    }
    // What a message composer sizes a list by without a walk: the code units
    // of all subscripts and values, the number of empty values, and a length
    // that no subscript or value exceeds (it may be larger than the longest).
    qsizetype TextUnits() const {
        Indexed();
        return static_cast<qsizetype>(textSize_ - unusedText_);
    }
    qsizetype EmptyValues() const {
        Indexed();
        return emptyValues_;
    }
    qsizetype LongestText() const { return longestText_; }

  private:
    friend class TParamRecord;

    // Where one text stands in the text buffer.
    struct Text {
        std::uint32_t at;
        std::uint32_t size;
    };
    struct Entry {
        Text subscript;
        Text value;
    };

    QStringView TextOf(Text text) const { return QStringView(text_.get() + text.at, text.size); }
    // Appends an entry, for the index to take in.
    void Store(QStringView subscript, QStringView value);
    void StoreValue(Entry& entry, QStringView value);
    // Brings the appended entries into the index before anything is read.
    void Indexed() const {
        if (indexed_ != entries_.size()) {
            IndexAppended();
        }
    }
    void IndexAppended() const;
    void IndexInTurn() const;
    void IndexInSlotOrder() const;
    void Renumber(std::vector<std::uint64_t>& bySlot, std::vector<std::uint32_t>& merged) const;
    void MergeInto(Entry& earlier, const Entry& later) const;
    // Makes room for `units` more code units at the end of the text buffer,
    // leaving out what replaced values left unused.
    void GrowText(std::size_t units);
    Text Append(QStringView text);
    // The number of the entry of a subscript, or -1.
    qsizetype Find(QStringView subscript) const;
    // The index slot of a subscript: the one holding its entry, or the empty
    // one where it belongs.
    std::size_t SlotOf(QStringView subscript, std::uint32_t hash) const;
    void GrowIndex(std::size_t entries) const;
    void RebuildIndex();
    bool Inside(qsizetype position) const { return position >= 0 && position < Size(); }
    // The number of the entry at a 0-based position of the list order.
    qsizetype EntryAt(qsizetype position) const {
        return sorted_ ? SettledEntryAt(position) : position;
    }
    qsizetype SettledEntryAt(qsizetype position) const;
    // Merges the entries added since the order was last read into place.
    void Settle() const;
    QString UndefinedSubscriptText(const QString& subscript) const;

    TParamRecord* owner_;
    QString name_;
    // In order of first addition; those from indexed_ on are appended ones
    // that the index has not yet taken in.
    mutable std::vector<Entry> entries_;
    mutable std::size_t indexed_ = 0;
    // The count of entries at which a write has the index take in the
    // appended ones (see Store); kept by IndexAppended and Clear, and set by
    // the first write.
    mutable std::size_t indexAt_ = 0;
    // The texts, at positions that entries_ names; a replaced value that
    // does not fit where the old one stood, and an entry merged into an
    // earlier one, leave room unused.
    std::unique_ptr<char16_t[]> text_;
    std::size_t textSize_ = 0;
    std::size_t textCapacity_ = 0;
    mutable std::size_t unusedText_ = 0;
    mutable qsizetype emptyValues_ = 0;
    qsizetype longestText_ = 0;
    // Open addressing with linear probing, at most half full: a slot holds
    // the subscript's folded hash in its high half and its entry number + 1
    // in its low half, 0 when empty.
    mutable std::vector<std::uint64_t> index_;
    // The folded hashes of the entries that the index has not yet taken in.
    mutable std::vector<std::uint32_t> pendingHashes_;
    // Kept room for a batch sorted by the order of its slots.
    mutable std::vector<std::uint64_t> bySlot_;
    // While sorted: the entry numbers in list order and each entry's position.
    mutable std::vector<std::uint32_t> order_;
    mutable std::vector<std::uint32_t> positionOf_;
    mutable qsizetype settledCount_ = 0;  // leading entries of order_ in their final order
    bool sorted_ = false;
};

// One parameter of a call. Its list value is made on first use, so only
// parameters that use one carry it.
class LINKOR_EXPORT TParamRecord {
  public:
    explicit TParamRecord(TParams* AOwner = nullptr);
    ~TParamRecord();
    TParamRecord(const TParamRecord&) = delete;
    TParamRecord& operator=(const TParamRecord&) = delete;

    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }
    TParamType PType() const { return ptype_; }
    void SetPType(TParamType ptype) { ptype_ = ptype; }
    // The list value, named "Mult" and owned by the record.
    TMult* Mult() const;
    TParams* Owner() const { return owner_; }

  private:
    friend class TParams;

    // Back to a fresh undefined record, keeping what it has allocated.
    void Reset();

    TParams* owner_;
    QString value_;
    TParamType ptype_ = TParamType::undefined;
    mutable std::unique_ptr<TMult> mult_;
};

// The ordered parameter list of a call: slots that grow on access. Clearing
// keeps the records for the next call's parameters to reuse.
class LINKOR_EXPORT TParams {
  public:
    // AOwner is the call component (or another owner), named in the
    // undefined-subscript text.
    explicit TParams(QObject* AOwner = nullptr);
    ~TParams();
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    QObject* Owner() const { return owner_; }

    // The record at Index, made on first access as an undefined one.
    TParamRecord* GetParameter(int Index);
    // Stores Parameter when the slot is empty and takes it over; a slot that
    // already holds a record keeps it, and Parameter stays with the caller.
    void SetParameter(int Index, std::unique_ptr<TParamRecord>& Parameter);
    TParamRecord* ParamArray(int Index) { return GetParameter(Index); }
    TParamRecord* operator[](int Index) { return GetParameter(Index); }
    // The record in a slot without making one: null for an empty slot or an
    // index outside the list.
    TParamRecord* Slot(int Index) const;

    // Inline: a message composition asks for it twice.
    std::uint16_t Count() const {
        return count_ <= 0xFFFF ? static_cast<std::uint16_t>(count_) : CountBeyondLimit();
    }
    // Slot count without the 16-bit limit of Count.
    int Size() const { return count_; }

    // Position of a record of this list, or -1.
    int IndexOf(const TParamRecord* record) const;

    void Clear();
    void Assign(TParams& Source);

  private:
    struct SlotState {
        std::unique_ptr<TParamRecord> record;  // may be a spare kept from before a Clear
        bool filled = false;
    };

    void Grow(int Index);
    // Raises the range error of a count beyond 16 bits.
    [[noreturn]] std::uint16_t CountBeyondLimit() const;

    QObject* owner_;
    std::vector<SlotState> slots_;
    int count_ = 0;
};
