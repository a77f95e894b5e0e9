#pragma once

#include <QCoreApplication>

// linkor's own texts (help, errors, prompts, reports) go through
// LinkorText::tr, so that lupdate finds them under the context "linkor" and a
// deployment's translation for the user's language replaces them; without
// one they stay the English source texts.
class LinkorText {
    Q_DECLARE_TR_FUNCTIONS(linkor)
};
