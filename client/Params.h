#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// The kind of a call parameter; the ordinals are part of the model.
enum class TParamType { literal, reference, list, global, empty, stream, undefined };

// The value of one list entry.
struct TString {
    QString Str;
};

// A subscripted list value. Subscripts are unique without regard to letter
// case. Entries keep their order of first addition, or stand sorted while
// Sorted is on. A case-folded index finds a subscript without scanning. While
// sorted, additions go to the end and are merged into place when the order
// is next read, so filling a sorted list stays O(n log n).
class TMult : public QObject {
    Q_OBJECT
  public:
    explicit TMult(QObject* AOwner = nullptr);
    ~TMult() override;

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
    QString Subscript(int Position) const;
    // The value at a 0-based position; empty text outside the list. Lets a
    // walk in list order read each entry without a lookup.
    QString ValueAt(int Position) const;
    QString Order(const QString& StartSubscript, int Direction) const;

    void Assign(const TMult& Source);
    void Assign(const QStringList& Source);
    void Clear();

    // The number of entries, without the 16-bit limit of Count.
    qsizetype Size() const { return static_cast<qsizetype>(entries_.size()); }

  private:
    struct Entry {
        QString subscript;
        TString value;
        qsizetype position = 0;  // valid once the order is settled
    };

    // The entry of a subscript, or null.
    Entry* Find(const QString& subscript) const;
    // Merges the entries added since the order was last read into place.
    void Settle() const;
    QString UndefinedSubscriptText(const QString& subscript) const;

    // Mutable: reading the order of a sorted list settles it first.
    mutable std::vector<std::unique_ptr<Entry>> entries_;
    mutable qsizetype settledCount_ = 0;  // leading entries in their final order
    QHash<QString, Entry*> index_;        // case-folded subscript to its entry
    bool sorted_ = false;
};

// One parameter of a call.
class TParamRecord : public QObject {
    Q_OBJECT
  public:
    explicit TParamRecord(QObject* AOwner = nullptr);

    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }
    TParamType PType() const { return ptype_; }
    void SetPType(TParamType ptype) { ptype_ = ptype; }
    TMult* Mult() const { return mult_.get(); }

  private:
    QString value_;
    TParamType ptype_ = TParamType::undefined;
    std::unique_ptr<TMult> mult_;
};

// The ordered parameter list of a call: slots that grow on access.
class TParams : public QObject {
    Q_OBJECT
  public:
    explicit TParams(QObject* AOwner = nullptr);
    ~TParams() override;

    // The record at Index, made on first access as an undefined one.
    TParamRecord* GetParameter(int Index);
    // Stores Parameter when the slot is empty and takes it over; a slot that
    // already holds a record keeps it, and Parameter stays with the caller.
    void SetParameter(int Index, std::unique_ptr<TParamRecord>& Parameter);
    TParamRecord* ParamArray(int Index) { return GetParameter(Index); }
    TParamRecord* operator[](int Index) { return GetParameter(Index); }

    std::uint16_t Count() const;
    // Slot count without the 16-bit limit of Count.
    int Size() const { return static_cast<int>(slots_.size()); }

    // Position of a record of this list, or -1.
    int IndexOf(const TParamRecord* record) const;

    void Clear();
    void Assign(TParams& Source);

  private:
    void Grow(int Index);

    std::vector<std::unique_ptr<TParamRecord>> slots_;
};
