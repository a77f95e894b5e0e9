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

const QString& NoText() {
    static const QString empty;
    return empty;
}

}  // namespace

size_t qHash(const TSubscriptKey& key, size_t seed) noexcept {
    // The folding that QString::compare ignores case by, one code point at a
    // time; ASCII letters, the common case, need no table.
    size_t hash = seed ^ static_cast<size_t>(key.text.size());
    const QChar* c = key.text.constData();
    const QChar* const end = c + key.text.size();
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
    return hash ^ (hash >> 29);
}

TMult::TMult(TParamRecord* AOwner) : owner_(AOwner) {}

TMult::~TMult() = default;

TMult::Entry* TMult::Find(const QString& subscript) const {
    return index_.value(TSubscriptKey{subscript}, nullptr);
}

void TMult::Settle() const {
    if (settledCount_ == Size()) {
        return;
    }
    if (sorted_) {
        const auto before = [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
            return CompareSubscripts(a->subscript, b->subscript) < 0;
        };
        const auto tail = entries_.begin() + settledCount_;
        std::sort(tail, entries_.end(), before);
        std::inplace_merge(entries_.begin(), tail, entries_.end(), before);
        for (qsizetype i = 0; i < Size(); ++i) {
            entries_[i]->position = i;
        }
    }
    settledCount_ = Size();
}

QString TMult::GetFMultiple(const QString& Index) const {
    const Entry* entry = Find(Index);
    if (entry == nullptr) {
        throw Exception(UndefinedSubscriptText(Index));
    }
    return entry->value.Str;
}

void TMult::SetFMultiple(const QString& Index, const QString& value) {
    Entry*& slot = index_[TSubscriptKey{Index}];
    if (slot != nullptr) {
        slot->value.Str = value;
        return;
    }
    entries_.push_back(std::make_unique<Entry>(Entry{Index, TString{value}, Size()}));
    slot = entries_.back().get();
    if (!sorted_) {
        settledCount_ = Size();
    }
}

std::uint16_t TMult::Count() const {
    return CheckedCount(Size());
}

QString TMult::First() const {
    Settle();
    return entries_.empty() ? QString() : entries_.front()->subscript;
}

QString TMult::Last() const {
    Settle();
    return entries_.empty() ? QString() : entries_.back()->subscript;
}

void TMult::SetSorted(bool sorted) {
    if (sorted == sorted_) {
        return;
    }
    // Leaving sorted keeps the sorted order; entering it sorts all entries.
    Settle();
    sorted_ = sorted;
    if (sorted_) {
        settledCount_ = 0;
        Settle();
    }
}

int TMult::Position(const QString& Subscript) const {
    const Entry* entry = Find(Subscript);
    if (entry == nullptr) {
        return -1;
    }
    Settle();
    return static_cast<int>(entry->position);
}

const QString& TMult::Subscript(qsizetype Position) const {
    if (Position < 0 || Position >= Size()) {
        return NoText();
    }
    Settle();
    return entries_[Position]->subscript;
}

const QString& TMult::ValueAt(qsizetype Position) const {
    if (Position < 0 || Position >= Size()) {
        return NoText();
    }
    Settle();
    return entries_[Position]->value.Str;
}

void TMult::SetValueAt(qsizetype Position, const QString& value) {
    if (Position >= 0 && Position < Size()) {
        Settle();
        entries_[Position]->value.Str = value;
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
        return entries_[p + 1]->subscript;
    }
    if (p > 0 && Direction < 0) {
        return entries_[p - 1]->subscript;
    }
    return QString();
}

void TMult::Clear() {
    entries_.clear();
    index_.clear();
    settledCount_ = 0;
}

void TMult::Assign(const TMult& Source) {
    if (&Source == this) {
        return;
    }
    Clear();
    Source.Settle();
    index_.reserve(Source.Size());
    entries_.reserve(static_cast<std::size_t>(Source.Size()));
    for (const auto& entry : Source.entries_) {
        SetFMultiple(entry->subscript, entry->value.Str);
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
