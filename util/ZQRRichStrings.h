#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "linkor/util/ZQRConversion.h"

class QIODevice;
class TZQRCustomRichEdit;

// The line list of the viewer: one line a paragraph; everything handed out
// separates lines with CR LF.
class TRichEditStrings {
  public:
    explicit TRichEditStrings(TZQRCustomRichEdit& AOwner);

    // The lines, less a last one that is empty.
    int Count() const;
    // Line Index without its break, at most MaxLineLength characters; empty
    // for a line that does not exist.
    QString Get(int Index) const;
    QString operator[](int Index) const { return Get(Index); }
    // Replaces the text of an existing line.
    void Put(int Index, const QString& S);
    void Insert(int Index, const QString& S);
    int Add(const QString& S);
    void AddStrings(const QStringList& Strings);
    void Delete(int Index);
    void Clear();

    QString Text() const;
    void SetText(const QString& value);
    QStringList ToStringList() const;

    void BeginUpdate();
    void EndUpdate();

    void LoadFromStream(QIODevice& Stream);
    void SaveToStream(QIODevice& Stream);
    void LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName);

    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool value) { FPlainText = value; }

    static constexpr int MaxLineLength = 4096;

  private:
    TConversion& Converter();
    void ChooseFileConverter(const QString& FileName);

    TZQRCustomRichEdit& RichEdit;
    bool FPlainText = false;
    std::unique_ptr<TConversion> FConverter;
    std::unique_ptr<TConversion> defaultConverter_;
    int updateCount_ = 0;
};
