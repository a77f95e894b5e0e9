#include "linkor/base/Params.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(_MSC_VER) && defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "linkor/base/Exception.h"
#include "linkor/base/FoldedHash.h"

namespace {

int CompareSubscripts(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive);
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

bool SameSubscript(QStringView a, QStringView b) {
    // The exact match first: a subscript is most often given as it was stored.
    return a == b || CompareSubscripts(a, b) == 0;
}

constexpr std::size_t SmallestIndex = 16;
// Appended entries the index takes in at a time, one after another: their
// slots, fetched ahead, fit in the nearest cache.
constexpr std::size_t IndexBatch = 256;
// An index of at least this many slots, beyond the nearest caches, takes in
// a batch of at least a PartitionedShare of its size in the order of their
// slots, one region of RegionSlots after another, so that it is read front
// to back instead of at random.
constexpr std::size_t PartitionedIndexSlots = std::size_t(1) << 16;
constexpr std::size_t PartitionedShare = 16;
constexpr int RegionBits = 11;
constexpr int MaxPartitionBits = 10;
// Within a region the slots are met in no order, so the regions ahead are
// fetched whole, this many regions ahead of the one in use.
constexpr std::size_t RegionsAhead = 2;
constexpr std::size_t SlotsPerLine = 64 / sizeof(std::uint64_t);

void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_M_X64)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#endif
}
// A condition made of several as one value, so that the compiler tests it
// with one branch instead of a branch for each part.
bool Decided(bool condition) {
    auto value = static_cast<unsigned>(condition);
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(value));
#endif
    return value != 0;
}

// Entry numbers stand in 32 bits, in an index twice as large.
constexpr std::size_t MaxEntries = std::numeric_limits<std::uint32_t>::max() / 2;
// Text positions stand in 32 bits.
constexpr std::size_t MaxTextUnits = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t SmallestText = 256;

[[noreturn]] void ListTooLong() {
    throw ERangeError(QStringLiteral("Range check error: a list value holds at most %1 entries.")
                          .arg(MaxEntries));
}

[[noreturn]] void ListTextTooLong() {
    throw ERangeError(
        QStringLiteral("Range check error: the subscripts and values of a list value hold at "
                       "most %1 characters.")
            .arg(MaxTextUnits));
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

// Short texts, the common case, without a call: two copies that may overlap.
[[gnu::always_inline]] inline void CopyUnits(char16_t* to, QStringView text) {
    const auto* from = reinterpret_cast<const char16_t*>(text.utf16());
    const std::size_t size = static_cast<std::size_t>(text.size());
    const auto copy = [&](std::size_t at, auto block) {
        std::memcpy(&block, from + at, sizeof block);
        std::memcpy(to + at, &block, sizeof block);
    };
    struct Eight {
        std::uint64_t words[2];
    };
    if (size >= 8 && size <= 16) {
        copy(0, Eight{});
        copy(size - 8, Eight{});
    } else if (size >= 4 && size < 8) {
        copy(0, std::uint64_t{});
        copy(size - 4, std::uint64_t{});
    } else if (size > 16) {
        std::memcpy(to, from, size * sizeof(char16_t));
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            to[i] = from[i];
        }
    }
}
}  // namespace

TMult::TMult(TParamRecord* AOwner) : owner_(AOwner) {}

TMult::~TMult() = default;

[[gnu::always_inline]] inline std::size_t TMult::SlotOf(QStringView subscript,
                                                        std::uint32_t hash) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = index_[i];
        if (slot == 0 || (SlotHash(slot) == hash &&
                          SameSubscript(TextOf(entries_[SlotEntry(slot)].subscript), subscript))) {
            return i;
        }
    }
}

qsizetype TMult::Find(QStringView subscript) const {
    Indexed();
    if (entries_.empty()) {
        return -1;
    }
    const std::uint64_t slot = index_[SlotOf(subscript, FoldedHash(subscript))];
    return slot == 0 ? -1 : SlotEntry(slot);
}

void TMult::GrowIndex(std::size_t entries) const {
    std::vector<std::uint64_t> old(IndexSizeFor(entries));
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
        const std::uint32_t hash = FoldedHash(TextOf(entries_[n].subscript));
        std::size_t i = hash & mask;
        while (index_[i] != 0) {
            i = (i + 1) & mask;
        }
        index_[i] = SlotFor(hash, n);
    }
}

void TMult::GrowText(std::size_t units) {
    const std::size_t kept = textSize_ - unusedText_;
    if (units > MaxTextUnits - kept) {
        ListTextTooLong();
    }
    const std::size_t capacity = std::min(std::max(SmallestText, 2 * (kept + units)), MaxTextUnits);
    auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
    if (unusedText_ == 0) {
        CopyUnits(grown.get(), QStringView(text_.get(), qsizetype(textSize_)));
    } else {
        // Growing is the moment to leave out what replaced values left behind.
        std::size_t at = 0;
        for (Entry& entry : entries_) {
            for (Text* text : {&entry.subscript, &entry.value}) {
                CopyUnits(grown.get() + at, TextOf(*text));
                text->at = static_cast<std::uint32_t>(at);
                at += text->size;
            }
        }
        textSize_ = at;
        unusedText_ = 0;
    }
    text_ = std::move(grown);
    textCapacity_ = capacity;
}

// Only after room has been made for the text.
[[gnu::always_inline]] inline TMult::Text TMult::Append(QStringView text) {
    CopyUnits(text_.get() + textSize_, text);
    const Text stored{static_cast<std::uint32_t>(textSize_),
                      static_cast<std::uint32_t>(text.size())};
    textSize_ += stored.size;
    return stored;
}

[[gnu::always_inline]] inline void TMult::Store(QStringView subscript, QStringView value) {
    // A batch at a time, so that writes to one subscript do not pile up
    // beyond as many entries as are indexed or the index has room for.
    if (entries_.size() >= indexAt_) {
        IndexAppended();
    }
    if (entries_.size() >= MaxEntries) {
        ListTooLong();
    }
    // Room for both texts first, so that a text too long changes nothing.
    const std::size_t units = static_cast<std::size_t>(subscript.size() + value.size());
    if (units > textCapacity_ - textSize_) {
        GrowText(units);
    }
    const auto at = static_cast<std::uint32_t>(textSize_);
    const auto subscriptSize = static_cast<std::uint32_t>(subscript.size());
    CopyUnits(text_.get() + at, subscript);
    CopyUnits(text_.get() + at + subscriptSize, value);
    textSize_ += units;
    // The hash while the subscript is at hand; first, so that the entry never
    // goes without one.
    pendingHashes_.push_back(FoldedHash(subscript));
    entries_.push_back(Entry{Text{at, subscriptSize},
                             Text{at + subscriptSize, static_cast<std::uint32_t>(value.size())}});
    emptyValues_ += value.isEmpty() ? 1 : 0;
    longestText_ = std::max(longestText_, std::max(subscript.size(), value.size()));
}

void TMult::IndexAppended() const {
    const std::size_t total = entries_.size();
    if (2 * total > index_.size()) {
        GrowIndex(total);
    }
    if (index_.size() >= PartitionedIndexSlots &&
        total - indexed_ >= index_.size() / PartitionedShare) {
        IndexInSlotOrder();
    } else {
        IndexInTurn();
    }
    pendingHashes_.clear();
    indexAt_ = indexed_ + std::max({IndexBatch, indexed_, index_.size() / 4});
}

// A subscript written before: the earlier entry takes the value, in its own
// place and spelling.
void TMult::MergeInto(Entry& earlier, const Entry& later) const {
    unusedText_ += earlier.value.size + later.subscript.size;
    emptyValues_ -= earlier.value.size == 0 ? 1 : 0;
    earlier.value = later.value;
}

void TMult::IndexInTurn() const {
    const std::size_t first = indexed_;
    const std::size_t total = entries_.size();
    const std::size_t mask = index_.size() - 1;
    const std::uint32_t* const hashes = pendingHashes_.data();
    std::size_t kept = first;
    for (std::size_t from = first; from < total; from += IndexBatch) {
        const std::size_t count = std::min(IndexBatch, total - from);
        for (std::size_t k = 0; k < count; ++k) {
            Prefetch(&index_[hashes[from - first + k] & mask]);
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Entry entry = entries_[from + k];
            const std::uint32_t hash = hashes[from - first + k];
            std::size_t i = hash & mask;
            std::uint64_t slot;
            while ((slot = index_[i]) != 0 &&
                   (SlotHash(slot) != hash ||
                    !SameSubscript(TextOf(entries_[SlotEntry(slot)].subscript),
                                   TextOf(entry.subscript)))) {
                i = (i + 1) & mask;
            }
            if (slot == 0) {
                index_[i] = SlotFor(hash, static_cast<qsizetype>(kept));
                if (kept != from + k) {
                    entries_[kept] = entry;
                }
                ++kept;
                continue;
            }
            MergeInto(entries_[SlotEntry(slot)], entry);
        }
    }
    entries_.resize(kept);
    indexed_ = kept;
}

// The appended entries are sorted by the region of their home slot, keeping
// their order within one, so that a subscript written again still meets its
// first entry first. They go into the index under their own numbers; where
// some were merged into earlier ones, the others move down and their slots,
// found again from their homes, are renumbered.
void TMult::IndexInSlotOrder() const {
    const std::size_t first = indexed_;
    const std::size_t appended = entries_.size() - first;
    const std::size_t mask = index_.size() - 1;
    const int slotBits = std::countr_zero(index_.size());
    const int partitionBits = std::min(MaxPartitionBits, slotBits - RegionBits);
    const int shift = slotBits - partitionBits;
    const std::uint32_t* const hashes = pendingHashes_.data();

    std::array<std::uint32_t, (std::size_t(1) << MaxPartitionBits) + 1> starts{};
    for (std::size_t k = 0; k < appended; ++k) {
        ++starts[((hashes[k] & mask) >> shift) + 1];
    }
    for (std::size_t p = 1; p < starts.size(); ++p) {
        starts[p] += starts[p - 1];
    }
    // A hash in the high half (a slot, once Renumber has found it), the number
    // within the batch in the low one.
    bySlot_.resize(appended);
    std::uint64_t* const bySlot = bySlot_.data();
    for (std::size_t k = 0; k < appended; ++k) {
        bySlot[starts[(hashes[k] & mask) >> shift]++] = (std::uint64_t(hashes[k]) << 32) | k;
    }

    // The lines fetched per entry, so that the fetching keeps ahead.
    const std::size_t linesPerEntry = index_.size() / SlotsPerLine / appended + 1;
    const std::size_t regionSlots = std::size_t(1) << shift;
    std::size_t fetched = 0;  // the slots up to here are on their way
    std::vector<std::uint32_t> merged;
    for (std::size_t j = 0; j < appended; ++j) {
        const auto hash = static_cast<std::uint32_t>(bySlot[j] >> 32);
        const auto k = static_cast<std::uint32_t>(bySlot[j]);
        std::size_t i = hash & mask;
        const std::size_t fetchTo =
            std::min(index_.size(), (i & ~(regionSlots - 1)) + RegionsAhead * regionSlots);
        for (std::size_t n = 0; n < linesPerEntry && fetched < fetchTo; ++n) {
            Prefetch(&index_[fetched]);
            fetched += SlotsPerLine;
        }
        // The home slot and the one after decide most entries without a
        // branch: the first of them that is empty, when the home slot does
        // not hold the same hash. A branch on each slot met is mispredicted
        // about as often as a slot is taken, where a list too long for the
        // branch history to learn is filled.
        const std::uint64_t home = index_[i];
        const std::uint64_t after = index_[(i + 1) & mask];
        std::uint64_t slot = 0;
        if (Decided((home != 0) & ((SlotHash(home) == hash) | (after != 0)))) [[unlikely]] {
            while ((slot = index_[i]) != 0 &&
                   (SlotHash(slot) != hash ||
                    !SameSubscript(TextOf(entries_[SlotEntry(slot)].subscript),
                                   TextOf(entries_[first + k].subscript)))) {
                i = (i + 1) & mask;
            }
        } else {
            i = (i + (home != 0 ? 1 : 0)) & mask;
        }
        if (slot != 0) {
            MergeInto(entries_[SlotEntry(slot)], entries_[first + k]);
            merged.push_back(k);
            continue;
        }
        index_[i] = SlotFor(hash, static_cast<qsizetype>(first + k));
    }
    if (!merged.empty()) {
        Renumber(bySlot_, merged);
    }
    indexed_ = entries_.size();
}

// Drops the merged entries of the batch in bySlot and gives the others, and
// their slots, their numbers among those kept.
void TMult::Renumber(std::vector<std::uint64_t>& bySlot, std::vector<std::uint32_t>& merged) const {
    const std::size_t first = indexed_;
    const std::size_t mask = index_.size() - 1;
    std::sort(merged.begin(), merged.end());
    // The slot of each entry kept, before any is renumbered: from its home
    // on, the one that holds its number.
    for (std::uint64_t& placed : bySlot) {
        const auto k = static_cast<std::uint32_t>(placed);
        if (std::binary_search(merged.begin(), merged.end(), k)) {
            continue;
        }
        const auto hash = static_cast<std::uint32_t>(placed >> 32);
        const std::uint64_t slot = SlotFor(hash, static_cast<qsizetype>(first + k));
        std::size_t i = hash & mask;
        while (index_[i] != slot) {
            i = (i + 1) & mask;
        }
        placed = (std::uint64_t(i) << 32) | k;
    }
    for (const std::uint64_t placed : bySlot) {
        const auto k = static_cast<std::uint32_t>(placed);
        const auto before = std::lower_bound(merged.begin(), merged.end(), k);
        if (before != merged.end() && *before == k) {
            continue;
        }
        const std::size_t i = placed >> 32;
        index_[i] = SlotFor(SlotHash(index_[i]),
                            static_cast<qsizetype>(first + k - (before - merged.begin())));
    }
    std::size_t kept = first;
    auto next = merged.begin();
    for (std::size_t k = 0; first + k < entries_.size(); ++k) {
        if (next != merged.end() && *next == k) {
            ++next;
            continue;
        }
        entries_[kept++] = entries_[first + k];
    }
    entries_.resize(kept);
}

void TMult::StoreValue(Entry& entry, QStringView value) {
    const Text old = entry.value;
    if (static_cast<std::size_t>(value.size()) <= old.size) {
        CopyUnits(text_.get() + old.at, value);
        entry.value.size = static_cast<std::uint32_t>(value.size());
        unusedText_ += old.size - entry.value.size;
    } else {
        if (static_cast<std::size_t>(value.size()) > textCapacity_ - textSize_) {
            GrowText(static_cast<std::size_t>(value.size()));
        }
        entry.value = Append(value);
        unusedText_ += old.size;
    }
    emptyValues_ += (value.isEmpty() ? 1 : 0) - (old.size == 0 ? 1 : 0);
    longestText_ = std::max(longestText_, value.size());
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
        return CompareSubscripts(TextOf(entries_[a].subscript), TextOf(entries_[b].subscript)) < 0;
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
    return TextOf(entries_[entry].value).toString();
}

void TMult::SetFMultiple(const QString& Index, const QString& value) {
    Store(Index, value);
}

std::uint16_t TMult::Count() const {
    return CheckedCount(Size());
}

QString TMult::First() const {
    return Subscript(0);
}

QString TMult::Last() const {
    return Subscript(Size() - 1);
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
        inOrder.push_back(entries_[n]);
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
        StoreValue(entries_[EntryAt(Position)], value);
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
        return Subscript(p + 1);
    }
    if (p > 0 && Direction < 0) {
        return Subscript(p - 1);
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
    indexed_ = 0;
    indexAt_ = std::max(IndexBatch, index_.size() / 4);
    pendingHashes_.clear();
    if (bySlot_.capacity() > KeptCapacityFactor * needed) {
        std::vector<std::uint64_t>().swap(bySlot_);
    }
    if (pendingHashes_.capacity() > KeptCapacityFactor * needed) {
        std::vector<std::uint32_t>().swap(pendingHashes_);
    }
    if (textCapacity_ > KeptCapacityFactor * std::max(textSize_, SmallestText)) {
        text_.reset();
        textCapacity_ = 0;
    }
    textSize_ = 0;
    unusedText_ = 0;
    emptyValues_ = 0;
    longestText_ = 0;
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
        Store(Source.SubscriptView(p), Source.ValueView(p));
    }
}

void TMult::Assign(const QStringList& Source) {
    Clear();
    for (qsizetype i = 0; i < Source.size(); ++i) {
        Store(QString::number(i), Source.at(i));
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
    if (Index >= 0 && static_cast<std::size_t>(Index) < slots_.size() && slots_[Index].record) {
        // The next common one: a record kept from before a Clear.
        slots_[Index].filled = true;
        count_ = std::max(count_, Index + 1);
        return slots_[Index].record.get();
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
