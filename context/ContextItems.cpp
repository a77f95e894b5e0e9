/*
 * Adds and finds items by scanning the list from the front and comparing names with case
 * respected.
 */
#include "linkor/context/ContextItems.h"

void IContextItemCollection::Add(const IContextItem& item) {
    for (IContextItem& present : FItems) {
        if (present.Name() == item.Name()) {
            present.SetValue(item.Value());
            return;
        }
    }
    FItems.append(item);
}

// The pointer leads into the list itself, so a later Add may invalidate it.
const IContextItem* IContextItemCollection::Present(const QString& name) const {
    for (const IContextItem& item : FItems) {
        if (item.Name() == name) {
            return &item;
        }
    }
    return nullptr;
}
