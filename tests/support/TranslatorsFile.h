// The translators' source file and what a program asks its translators for:
// for tests that every text shown is in the file that lupdate keeps.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QString>
#include <QTranslator>
#include <QXmlStreamReader>

// The texts of a translators' source file, as context tab source text.
inline QSet<QString> SourceTexts(const char* path) {
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot read " << path;
    QSet<QString> texts;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
            context = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
            texts.insert(context + QLatin1Char('\t') +
                         xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return texts;
}

// Notes every text asked for, as context tab source text; translates none,
// or puts each in brackets, so that a test sees which texts were asked for.
class AskedTexts : public QTranslator {
  public:
    explicit AskedTexts(bool brackets = false) : brackets_(brackets) {}
    QString translate(const char* context, const char* source, const char*, int) const override {
        const QString text = QString::fromUtf8(source);
        asked_.insert(QString::fromUtf8(context) + QLatin1Char('\t') + text);
        return brackets_ ? QLatin1Char('[') + text + QLatin1Char(']') : QString();
    }
    bool isEmpty() const override { return false; }
    const QSet<QString>& Asked() const { return asked_; }

    // Qt's own classes (Q and a capital) bring their own translations.
    static bool QtsOwn(const QString& asked) {
        return asked.size() > 1 && asked.at(0) == QLatin1Char('Q') && asked.at(1).isUpper();
    }

  private:
    bool brackets_;
    mutable QSet<QString> asked_;
};
