#pragma once

#include <QString>
#include <initializer_list>

#include "linkor/base/Export.h"

class QWidget;

// What a screen reader reads for a control: its name and what it is for.
struct AccessibleText {
    QWidget* control;
    QString name;
    QString description;
};

// Gives each control its name and description.
LINKOR_WIDGETS_EXPORT void DescribeControls(std::initializer_list<AccessibleText> controls);
