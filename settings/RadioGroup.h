#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons with one chosen item (or none, -1), laid out
// in columns. Choosing an item, by a click or by SetItemIndex, runs OnClick.
// The buttons are named after the group: objectName + "Item" + index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;
    int Count() const { return static_cast<int>(buttons_.size()); }

    // Names the group and its buttons.
    void SetName(const QString& name);

    std::function<void()> OnClick;

  private:
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};
