#pragma once

#include "linkor/base/Export.h"

#include <QList>
#include <QString>

// One item of the shared context: a name such as "user.co.name" and its text.
class LINKOR_EXPORT IContextItem {
  public:
    IContextItem() = default;
    IContextItem(const QString& name, const QString& value) : FName(name), FValue(value) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Value() const { return FValue; }
    void SetValue(const QString& value) { FValue = value; }

    friend bool operator==(const IContextItem&, const IContextItem&) = default;

  private:
    QString FName;
    QString FValue;
};

// The items of a context, in the order they were added. Names are looked up
// exactly; adding a name that is there already replaces its value in place,
// so a collection never names an item twice.
class LINKOR_EXPORT IContextItemCollection {
  public:
    void Add(const IContextItem& item);
    int Count() const { return static_cast<int>(FItems.size()); }
    const IContextItem& Item(int index) const { return FItems.at(index); }
    // The item of that name, or none.
    const IContextItem* Present(const QString& name) const;
    const QList<IContextItem>& Items() const { return FItems; }

    friend bool operator==(const IContextItemCollection&, const IContextItemCollection&) = default;

  private:
    QList<IContextItem> FItems;
};
