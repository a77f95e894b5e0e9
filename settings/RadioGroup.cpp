#include "linkor/settings/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(0);
    const int rows = static_cast<int>((items.size() + columns - 1) / std::max(columns, 1));
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        // A screen reader names the choice and then what it chooses.
        button->setAccessibleDescription(caption);
        group_->addButton(button, i);
        layout->addWidget(button, i % std::max(rows, 1), i / std::max(rows, 1));
        buttons_.append(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this] {
        if (OnClick) {
            OnClick();
        }
    });
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // Choosing the same item again does not run OnClick, and neither does clearing the choice
    // below.
    if (index == ItemIndex()) {
        return;
    }
    if (index < 0 || index >= Count()) {
        // A button group only lets go of its choice when it is not exclusive.
        if (QAbstractButton* checked = group_->checkedButton()) {
            group_->setExclusive(false);
            checked->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    buttons_.at(index)->setChecked(true);
    if (OnClick) {
        OnClick();
    }
}

QRadioButton* TRadioGroup::Button(int index) const {
    return index >= 0 && index < Count() ? buttons_.at(index) : nullptr;
}

void TRadioGroup::SetName(const QString& name) {
    setObjectName(name);
    for (int i = 0; i < Count(); ++i) {
        buttons_.at(i)->setObjectName(name + QStringLiteral("Item%1").arg(i));
    }
}
