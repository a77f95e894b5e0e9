#include "linkor/base/Params.h"

#include <algorithm>
#include <limits>

#include "linkor/base/Exception.h"

namespace {

int CompareSubscripts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

[[noreturn]] void CountTooLarge(qsizetype count) {
    throw ERangeError(
        QStringLiteral("Range check error: %1 entries exceed the count of 65535.").arg(count));
}

std::uint16_t CheckedCount(qsizetype count) {
    if (count > std::numeric_limits<std::uint16_t>::max()) {
        CountTooLarge(count);
    }
    return static_cast<std::uint16_t>(count);
}

// Out of line, so that the checks on every access stay small.
[[noreturn, gnu::noinline]] void IndexOutOfBounds(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void CheckIndex(int index) {
    if (index < 0) {
        IndexOutOfBounds(index);
    }
}

}  // namespace

namespace {

// A hash that ignores letter case the way QString::compare does: each code
// point case-folded; ASCII letters, the common case, need no table.
std::uint32_t FoldedHash(const QString& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    while (c != end) {
        char32_t unit = c->unicode();
        if (unit < 0x80) {
            if (unit >= 'A' && unit <= 'Z') {
                unit += 'a' - 'A';
            }
        } else if (c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate()) {
            unit = QChar::toCaseFolded(QChar::surrogateToUcs4(c[0], c[1]));
            ++c;
        } else {
            unit = QChar::toCaseFolded(unit);
        }
        hash = (hash ^ unit) * 0x100000001b3ULL;
        ++c;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool SameSubscript(const QString& a, const QString& b) {
    // The exact match first: a subscript is most often given as it was stored.
    return a == b || CompareSubscripts(a, b) == 0;
}

constexpr std::size_t SmallestIndex = 16;
// Entry numbers stand in 32 bits, in an index twice as large.
constexpr std::size_t MaxEntries = std::numeric_limits<std::uint32_t>::max() / 2;

[[noreturn]] void ListTooLong() {
    throw ERangeError(QStringLiteral("Range check error: a list value holds at most %1 entries.")
                          .arg(MaxEntries));
}
// Clearing keeps arrays up to this many times what the cleared entries needed.
constexpr std::size_t KeptCapacityFactor = 8;

std::uint32_t SlotHash(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot >> 32);
}

qsizetype SlotEntry(std::uint64_t slot) {
    return static_cast<qsizetype>(slot & 0xFFFFFFFFu) - 1;
}

std::uint64_t SlotFor(std::uint32_t hash, qsizetype entry) {
    return (std::uint64_t(hash) << 32) | std::uint64_t(entry + 1);
}

// The index size for `entries`: a power of two at least twice as large.
std::size_t IndexSizeFor(std::size_t entries) {
    std::size_t size = SmallestIndex;
    while (size < 2 * entries) {
        size *= 2;
    }
    return size;
}

}  // namespace

const QString& TMult::NoText() {
    static const QString empty;
    return empty;
}

TMult::TMult(TParamRecord* AOwner) : owner_(AOwner) {}

TMult::~TMult() = default;

std::size_t TMult::SlotOf(const QString& subscript, std::uint32_t hash) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = index_[i];
        if (slot == 0 || (SlotHash(slot) == hash &&
                          SameSubscript(entries_[SlotEntry(slot)].subscript, subscript))) {
            return i;
        }
    }
}

qsizetype TMult::Find(const QString& subscript) const {
    if (entries_.empty()) {
        return -1;
    }
    const std::uint64_t slot = index_[SlotOf(subscript, FoldedHash(subscript))];
    return slot == 0 ? -1 : SlotEntry(slot);
}

void TMult::GrowIndex() {
    std::vector<std::uint64_t> old(IndexSizeFor(entries_.size() + 1));
    old.swap(index_);
    const std::size_t mask = index_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot != 0) {
            std::size_t i = SlotHash(slot) & mask;
            while (index_[i] != 0) {
                i = (i + 1) & mask;
            }
            index_[i] = slot;
        }
    }
}

void TMult::RebuildIndex() {
    std::fill(index_.begin(), index_.end(), 0);
    const std::size_t mask = index_.size() - 1;
    for (qsizetype n = 0; n < Size(); ++n) {
        const std::uint32_t hash = FoldedHash(entries_[n].subscript);
        std::size_t i = hash & mask;
        while (index_[i] != 0) {
            i = (i + 1) & mask;
        }
        index_[i] = SlotFor(hash, n);
    }
}

qsizetype TMult::SettledEntryAt(qsizetype position) const {
    Settle();
    return order_[position];
}

void TMult::Settle() const {
    if (!sorted_ || settledCount_ == Size()) {
        return;
    }
    for (qsizetype n = static_cast<qsizetype>(order_.size()); n < Size(); ++n) {
        order_.push_back(static_cast<std::uint32_t>(n));
    }
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
        return CompareSubscripts(entries_[a].subscript, entries_[b].subscript) < 0;
    };
    const auto tail = order_.begin() + settledCount_;
    std::sort(tail, order_.end(), before);
    std::inplace_merge(order_.begin(), tail, order_.end(), before);
    positionOf_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        positionOf_[order_[i]] = static_cast<std::uint32_t>(i);
    }
    settledCount_ = Size();
}

QString TMult::GetFMultiple(const QString& Index) const {
    const qsizetype entry = Find(Index);
    if (entry < 0) {
        throw Exception(UndefinedSubscriptText(Index));
    }
    return entries_[entry].value.Str;
}

void TMult::SetFMultiple(const QString& Index, const QString& value) {
    if (2 * (entries_.size() + 1) > index_.size()) {
        if (entries_.size() >= MaxEntries) {
            ListTooLong();
        }
        GrowIndex();
    }
    const std::uint32_t hash = FoldedHash(Index);
    std::uint64_t& slot = index_[SlotOf(Index, hash)];
    if (slot != 0) {
        entries_[SlotEntry(slot)].value.Str = value;
        return;
    }
    slot = SlotFor(hash, Size());
    entries_.push_back(Entry{Index, TString{value}});
}

std::uint16_t TMult::Count() const {
    return CheckedCount(Size());
}

QString TMult::First() const {
    return entries_.empty() ? QString() : entries_[EntryAt(0)].subscript;
}

QString TMult::Last() const {
    return entries_.empty() ? QString() : entries_[EntryAt(Size() - 1)].subscript;
}

void TMult::SetSorted(bool sorted) {
    if (sorted == sorted_) {
        return;
    }
    if (sorted) {
        // Entering sorted sorts all entries.
        sorted_ = true;
        order_.clear();
        settledCount_ = 0;
        Settle();
        return;
    }
    // Leaving sorted keeps the sorted order: the entries move into it.
    Settle();
    std::vector<Entry> inOrder;
    inOrder.reserve(entries_.size());
    for (const std::uint32_t n : order_) {
        inOrder.push_back(std::move(entries_[n]));
    }
    entries_.swap(inOrder);
    order_.clear();
    positionOf_.clear();
    settledCount_ = 0;
    sorted_ = false;
    RebuildIndex();
}

int TMult::Position(const QString& Subscript) const {
    const qsizetype entry = Find(Subscript);
    if (entry < 0) {
        return -1;
    }
    if (sorted_) {
        Settle();
        return static_cast<int>(positionOf_[entry]);
    }
    return static_cast<int>(entry);
}

void TMult::SetValueAt(qsizetype Position, const QString& value) {
    if (Inside(Position)) {
        entries_[EntryAt(Position)].value.Str = value;
    }
}

QString TMult::Order(const QString& StartSubscript, int Direction) const {
    if (StartSubscript.isEmpty()) {
        return Direction > 0 ? First() : Last();
    }
    const qsizetype p = Position(StartSubscript);
    if (p < 0) {
        return QString();
    }
    if (p < Size() - 1 && Direction > 0) {
        return entries_[EntryAt(p + 1)].subscript;
    }
    if (p > 0 && Direction < 0) {
        return entries_[EntryAt(p - 1)].subscript;
    }
    return QString();
}

void TMult::Clear() {
    if (entries_.empty()) {
        return;
    }
    // Capacity kept for the next fill of about this size, within a bound, so
    // that one very long list does not weigh on every later call.
    const std::size_t needed = IndexSizeFor(entries_.size());
    if (index_.size() > KeptCapacityFactor * needed) {
        std::vector<std::uint64_t>(needed).swap(index_);
    } else {
        std::fill(index_.begin(), index_.end(), 0);
    }
    if (entries_.capacity() > KeptCapacityFactor * entries_.size()) {
        std::vector<Entry>().swap(entries_);
        entries_.reserve(needed / 2);
    } else {
        entries_.clear();
    }
    order_.clear();
    positionOf_.clear();
    settledCount_ = 0;
}

void TMult::Assign(const TMult& Source) {
    if (&Source == this) {
        return;
    }
    Clear();
    entries_.reserve(static_cast<std::size_t>(Source.Size()));
    for (qsizetype p = 0; p < Source.Size(); ++p) {
        const Entry& entry = Source.entries_[Source.EntryAt(p)];
        SetFMultiple(entry.subscript, entry.value.Str);
    }
}

void TMult::Assign(const QStringList& Source) {
    Clear();
    for (qsizetype i = 0; i < Source.size(); ++i) {
        SetFMultiple(QString::number(i), Source.at(i));
    }
}

QString TMult::UndefinedSubscriptText(const QString& subscript) const {
    const QString name = name_.isEmpty() ? QStringLiteral("TMult_instance") : name_;
    QString text = name + u'[' + subscript + QStringLiteral("]\r\nis undefined");
    const TParams* params = owner_ != nullptr ? owner_->Owner() : nullptr;
    const QObject* component = params != nullptr ? params->Owner() : nullptr;
    if (component == nullptr || !component->inherits("TRPCLinkor")) {
        return text;
    }
    text = QStringLiteral(".Param[%1].").arg(params->IndexOf(owner_)) + text;
    const QString componentName = component->objectName().isEmpty()
                                      ? QStringLiteral("TRPCLinkor_instance")
                                      : component->objectName();
    return componentName + text;
}

TParamRecord::TParamRecord(TParams* AOwner) : owner_(AOwner) {}

TParamRecord::~TParamRecord() = default;

TMult* TParamRecord::Mult() const {
    if (!mult_) {
        mult_ = std::make_unique<TMult>(const_cast<TParamRecord*>(this));
        mult_->SetName(QStringLiteral("Mult"));
    }
    return mult_.get();
}

void TParamRecord::Reset() {
    value_ = QString();
    ptype_ = TParamType::undefined;
    if (mult_) {
        mult_->Clear();
        mult_->sorted_ = false;
    }
}

TParams::TParams(QObject* AOwner) : owner_(AOwner) {}

TParams::~TParams() = default;

void TParams::Grow(int Index) {
    CheckIndex(Index);
    if (count_ <= Index) {
        count_ = Index + 1;
        if (slots_.size() < static_cast<std::size_t>(count_)) {
            slots_.resize(static_cast<std::size_t>(count_));
        }
    }
}

TParamRecord* TParams::GetParameter(int Index) {
    if (Index >= 0 && Index < count_ && slots_[Index].filled) {
        return slots_[Index].record.get();  // the common case: a slot in use
    }
    Grow(Index);
    SlotState& slot = slots_[Index];
    if (!slot.filled) {
        if (!slot.record) {
            slot.record = std::make_unique<TParamRecord>(this);
        }
        slot.filled = true;
    }
    return slot.record.get();
}

void TParams::SetParameter(int Index, std::unique_ptr<TParamRecord>& Parameter) {
    Grow(Index);
    SlotState& slot = slots_[Index];
    if (!slot.filled && Parameter) {
        slot.record = std::move(Parameter);
        slot.record->owner_ = this;
        slot.filled = true;
    }
}

TParamRecord* TParams::Slot(int Index) const {
    if (Index < 0 || Index >= count_ || !slots_[Index].filled) {
        return nullptr;
    }
    return slots_[Index].record.get();
}

std::uint16_t TParams::CountBeyondLimit() const {
    CountTooLarge(Size());
}

int TParams::IndexOf(const TParamRecord* record) const {
    if (record == nullptr) {
        return -1;
    }
    for (int i = 0; i < count_; ++i) {
        if (Slot(i) == record) {
            return i;
        }
    }
    return -1;
}

void TParams::Clear() {
    for (int i = 0; i < count_; ++i) {
        SlotState& slot = slots_[i];
        if (slot.filled) {
            slot.record->Reset();
            slot.filled = false;
        }
    }
    count_ = 0;
}

void TParams::Assign(TParams& Source) {
    if (&Source == this) {
        return;
    }
    Clear();
    for (int i = 0; i < Source.Size(); ++i) {
        TParamRecord* from = Source.GetParameter(i);
        TParamRecord* to = GetParameter(i);
        to->SetValue(from->Value());
        to->SetPType(from->PType());
        if (from->mult_) {
            to->Mult()->Assign(*from->mult_);
        }
    }
}
