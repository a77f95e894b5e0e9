#include "client/Params.h"

#include <algorithm>
#include <limits>

#include "util/Exception.h"

namespace {

int CompareSubscripts(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

std::uint16_t CheckedCount(qsizetype count) {
    if (count > std::numeric_limits<std::uint16_t>::max()) {
        throw ERangeError(
            QStringLiteral("Range check error: %1 entries exceed the count of 65535.").arg(count));
    }
    return static_cast<std::uint16_t>(count);
}

void CheckIndex(int index) {
    if (index < 0) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

}  // namespace

TMult::TMult(QObject* AOwner) : QObject(AOwner) {}

TMult::~TMult() = default;

TMult::Entry* TMult::Find(const QString& subscript) const {
    return index_.value(subscript.toCaseFolded(), nullptr);
}

// Brings entries added since the last call into order. With 3 settled entries of 5, the last 2 are
// sorted and merged into the first 3, then the positions are renumbered. It is const because
// readers trigger it.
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
    if (Entry* entry = Find(Index)) {
        entry->value.Str = value;
        return;
    }
    auto entry = std::make_unique<Entry>(Entry{Index, TString{value}, Size()});
    index_.insert(Index.toCaseFolded(), entry.get());
    entries_.push_back(std::move(entry));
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
    // Changed after the Settle above, which sorts by the old setting; once the flag is off,
    // pending entries would stay where they were added.
    sorted_ = sorted;
    if (sorted_) {
        // Zero marks the whole list as unsettled, so the next call sorts all of it and not just a
        // tail.
        settledCount_ = 0;
        Settle();
    }
}

int TMult::Position(const QString& Subscript) const {
    const Entry* entry = Find(Subscript);
    if (entry == nullptr) {
        return -1;
    }
    // The entry found above stays valid through the sort, because the vector moves pointers and
    // not the entries; its position may change, so it is read afterwards.
    Settle();
    return static_cast<int>(entry->position);
}

QString TMult::Subscript(int Position) const {
    if (Position < 0 || Position >= Size()) {
        return QString();
    }
    Settle();
    return entries_[Position]->subscript;
}

QString TMult::ValueAt(int Position) const {
    if (Position < 0 || Position >= Size()) {
        return QString();
    }
    Settle();
    return entries_[Position]->value.Str;
}

// Steps to a neighbour: in a list of A, B, C, starting from B gives C for direction 1 and A for
// -1. An empty start gives an end of the list; an unknown start or a step past an end gives an
// empty string.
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
    for (const auto& entry : Source.entries_) {
        SetFMultiple(entry->subscript, entry->value.Str);
    }
}

void TMult::Assign(const QStringList& Source) {
    Clear();
    for (qsizetype i = 0; i < Source.size(); ++i) {
        // Subscripts are the line numbers from "0" on. They compare as text, so in a sorted list
        // "10" comes before "2".
        SetFMultiple(QString::number(i), Source.at(i));
    }
}

QString TMult::UndefinedSubscriptText(const QString& subscript) const {
    const QString name = objectName().isEmpty() ? QStringLiteral("TMult_instance") : objectName();
    QString text = name + u'[' + subscript + QStringLiteral("]\r\nis undefined");
    const auto* record = qobject_cast<const TParamRecord*>(parent());
    if (record == nullptr) {
        return text;
    }
    const auto* params = qobject_cast<const TParams*>(record->parent());
    if (params == nullptr || params->parent() == nullptr ||
        !params->parent()->inherits("TRPCLinkor")) {
        return text;
    }
    const QObject* component = params->parent();
    text = QStringLiteral(".Param[%1].").arg(params->IndexOf(record)) + text;
    const QString componentName = component->objectName().isEmpty()
                                      ? QStringLiteral("TRPCLinkor_instance")
                                      : component->objectName();
    return componentName + text;
}

TParamRecord::TParamRecord(QObject* AOwner)
    : QObject(AOwner), mult_(std::make_unique<TMult>(this)) {
    mult_->setObjectName(QStringLiteral("Mult"));
}

TParams::TParams(QObject* AOwner) : QObject(AOwner) {}

TParams::~TParams() {
    Clear();
}

void TParams::Grow(int Index) {
    CheckIndex(Index);
    if (Size() <= Index) {
        slots_.resize(static_cast<std::size_t>(Index) + 1);
    }
}

TParamRecord* TParams::GetParameter(int Index) {
    Grow(Index);
    auto& slot = slots_[Index];
    if (!slot) {
        slot = std::make_unique<TParamRecord>(this);
        slot->SetPType(TParamType::undefined);
    }
    return slot.get();
}

void TParams::SetParameter(int Index, std::unique_ptr<TParamRecord>& Parameter) {
    Grow(Index);
    auto& slot = slots_[Index];
    if (!slot && Parameter) {
        slot = std::move(Parameter);
        slot->setParent(this);
    }
}

std::uint16_t TParams::Count() const {
    return CheckedCount(Size());
}

int TParams::IndexOf(const TParamRecord* record) const {
    for (int i = 0; i < Size(); ++i) {
        if (slots_[i].get() == record) {
            return i;
        }
    }
    return -1;
}

void TParams::Clear() {
    slots_.clear();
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
        to->Mult()->Assign(*from->Mult());
    }
}
