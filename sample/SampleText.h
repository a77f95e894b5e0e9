#pragma once

#include <QCoreApplication>

// The sample's texts outside its window (help, phrase problems, warnings) go
// through SampleText::tr, under the context "QvnSample1" of the translators'
// file; the window's own are TForm1's.
class SampleText {
    Q_DECLARE_TR_FUNCTIONS(QvnSample1)
};
