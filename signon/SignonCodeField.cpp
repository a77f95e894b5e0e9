/*
 * Builds a masked entry field, leaving its parent widget to own and delete it.
 */
#include "linkor/signon/SignonCodeField.h"

#include <QLineEdit>
#include <QRect>
#include <QString>

#include "linkor/util/ZQRFont.h"

QLineEdit* MakeSignonCodeField(QWidget* parent, const char* name, const QRect& geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(geometry);
    field->setFont(NamedFont(QStringLiteral("MS Sans Serif"), 13, true));
    field->setEchoMode(QLineEdit::Password);
    // Password echo hides the text; 42 is the character code of the asterisk shown instead.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return field;
}
