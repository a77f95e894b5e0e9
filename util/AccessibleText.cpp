#include "linkor/util/AccessibleText.h"

#include <QWidget>

void DescribeControls(std::initializer_list<AccessibleText> controls) {
    for (const AccessibleText& text : controls) {
        text.control->setAccessibleName(text.name);
        text.control->setAccessibleDescription(text.description);
    }
}
