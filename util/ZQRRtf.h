#pragma once

#include <QByteArray>

class QTextDocument;

// Our own reader and writer of rich text for what the viewer shows: font
// face, size, bold, italic, underline, strike-out and colour of characters;
// alignment, indents and tab stops of paragraphs; line breaks and tabs.
// Other groups of a rich-text stream are skipped.

// The document as a rich-text stream (ASCII bytes). Positions are converted
// from the document's pixels with pixelsPerInch.
QByteArray WriteRtf(const QTextDocument& document, qreal pixelsPerInch);

// Replaces the content of document with the rich-text stream. Returns false,
// leaving the document as it was, when the bytes are not a rich-text stream
// or nest deeper than a stream of ours ever would.
bool ReadRtf(const QByteArray& bytes, QTextDocument& document, qreal pixelsPerInch);
