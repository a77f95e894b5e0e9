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

qsizetype TMult::Find(const QString& subscript) const {
    if (!sorted_) {
        return index_.value(subscript.toCaseFolded(), -1);
    }
    const qsizetype at = SortedInsertionPoint(subscript);
    if (at < Size() && CompareSubscripts(entries_[at]->subscript, subscript) == 0) {
        return at;
    }
    return -1;
}

qsizetype TMult::SortedInsertionPoint(const QString& subscript) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), subscript,
                                     [](const std::unique_ptr<Entry>& entry, const QString& s) {
                                         return CompareSubscripts(entry->subscript, s) < 0;
                                     });
    return it - entries_.begin();
}

void TMult::RebuildIndex() {
    index_.clear();
    if (sorted_) {
        return;
    }
    index_.reserve(Size());
    for (qsizetype i = 0; i < Size(); ++i) {
        index_.insert(entries_[i]->subscript.toCaseFolded(), i);
    }
}

QString TMult::GetFMultiple(const QString& Index) const {
    const qsizetype at = Find(Index);
    if (at < 0) {
        throw Exception(UndefinedSubscriptText(Index));
    }
    return entries_[at]->value.Str;
}

void TMult::SetFMultiple(const QString& Index, const QString& value) {
    const qsizetype at = Find(Index);
    if (at >= 0) {
        entries_[at]->value.Str = value;
        return;
    }
    auto entry = std::make_unique<Entry>(Entry{Index, TString{value}});
    if (sorted_) {
        entries_.insert(entries_.begin() + SortedInsertionPoint(Index), std::move(entry));
    } else {
        index_.insert(Index.toCaseFolded(), Size());
        entries_.push_back(std::move(entry));
    }
}

std::uint16_t TMult::Count() const {
    return CheckedCount(Size());
}

QString TMult::First() const {
    return entries_.empty() ? QString() : entries_.front()->subscript;
}

QString TMult::Last() const {
    return entries_.empty() ? QString() : entries_.back()->subscript;
}

void TMult::SetSorted(bool sorted) {
    if (sorted == sorted_) {
        return;
    }
    sorted_ = sorted;
    if (sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
                             return CompareSubscripts(a->subscript, b->subscript) < 0;
                         });
    }
    RebuildIndex();
}

int TMult::Position(const QString& Subscript) const {
    return static_cast<int>(Find(Subscript));
}

QString TMult::Subscript(int Position) const {
    if (Position < 0 || Position >= Size()) {
        return QString();
    }
    return entries_[Position]->subscript;
}

QString TMult::ValueAt(int Position) const {
    if (Position < 0 || Position >= Size()) {
        return QString();
    }
    return entries_[Position]->value.Str;
}

QString TMult::Order(const QString& StartSubscript, int Direction) const {
    if (StartSubscript.isEmpty()) {
        return Direction > 0 ? First() : Last();
    }
    const qsizetype p = Find(StartSubscript);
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
}

void TMult::Assign(const TMult& Source) {
    if (&Source == this) {
        return;
    }
    Clear();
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
