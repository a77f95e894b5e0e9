/*
 * Walks the line once, adding characters to the current word and closing it at a blank outside
 * quotes. Quoted and bare parts that touch join into one word, so a'b c'd gives the single word
 * "ab cd".
 */
#include "linkor/base/CommandWords.h"

QStringList SplitCommandWords(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        // Set before the quotes are looked at, so that '' yields an empty word instead of none.
        inWord = true;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                throw ECommandWordsError(QStringLiteral("A single quote is not closed."));
            }
            word += line.mid(i + 1, end - i - 1);
            // Leaves i on the closing quote; the loop's own step moves past it.
            i = end;
        } else if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= size) {
                    throw ECommandWordsError(QStringLiteral("A double quote is not closed."));
                }
                const QChar d = line.at(i);
                if (d == QLatin1Char('"')) {
                    break;
                }
                if (d == QLatin1Char('\\') && i + 1 < size &&
                    QStringLiteral("\"\\$`").contains(line.at(i + 1))) {
                    word += line.at(++i);
                } else {
                    word += d;
                }
            }
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= size) {
                throw ECommandWordsError(QStringLiteral("A backslash ends the line."));
            }
            word += line.at(++i);
        } else {
            word += c;
        }
    }
    if (inWord) {
        words.append(word);
    }
    return words;
}
