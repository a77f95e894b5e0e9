#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include "linkor/wire/LineBlocks.h"

class AnsiCodePage;

// Splits reply data into result lines as its pieces come, in any pieces:
// carriage return, line feed and the two together end a line, and a break
// at the very end adds no empty line. Only a line that runs on from one
// piece into the next is copied before it is decoded.
class LineSplitter {
  public:
    // The lines go into `lines`, which must outlive the splitter: over its
    // entries from `reusedFrom` on (see LineSink), then appended.
    LineSplitter(const AnsiCodePage& codePage, QStringList& lines, qsizetype reusedFrom)
        : sink_(lines, reusedFrom), blocks_(codePage) {}

    void Feed(QByteArrayView piece);
    // The data is complete: the last line, when no break ended it.
    void Finish();
    bool TookBlocks() const { return blocks_.TookBlocks(); }

  private:
    LineSink sink_;
    LineBlocks blocks_;
    // The bytes of a line begun in an earlier piece.
    QByteArray carried_;
    // The last piece ended with a carriage return: a line feed that begins
    // the next one belongs to it.
    bool skipLf_ = false;
};
