#pragma once

#include <QMessageBox>
#include <QStringList>

#include "linkor/sample/SamplePhrases.h"
#include "linkor/util/ModalSeam.h"
#include "tests/support/ModalScript.h"

// Expects `count` message boxes in a row, answers each with OK and records
// its text in `texts`.
inline void AnswerMessages(ModalScript& script, QStringList& texts, int count = 1) {
    for (int i = 0; i < count; ++i) {
        script.Expect(MessageBoxObjectName, [&texts](QDialog& dialog) {
            texts.append(static_cast<QMessageBox&>(dialog).text());
            AnswerMessageBox(dialog, QMessageBox::Ok);
        });
    }
}

// The reference deployment's phrases.
inline SamplePhrases ReferencePhrases() {
    return {QStringLiteral("Owls over Rome"), QStringLiteral("Rome over Owls"),
            QStringLiteral("ROME OVER OWLS^ZQRHDL263-905172_0")};
}
