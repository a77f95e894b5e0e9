/*
 * Makes text fit to show on a terminal, and leaves it alone when the descriptor leads elsewhere.
 */
#include "linkor/cli/TerminalText.h"

#include <unistd.h>

QString EscapeControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            shown += QLatin1Char('\n');
            if (i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                   c.category() != QChar::Other_Control) {
            shown += c;
        } else {
            // Escape, code 27, becomes \x1b and the bell \x07. Two digits are enough because
            // Unicode's control characters end at 9F.
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return shown;
}

QString ForOutput(int fd, const QString& text) {
    return isatty(fd) ? EscapeControls(text) : text;
}
