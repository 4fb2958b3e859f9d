/*
 * Splits text into lines and then into batches cut at GO lines, rebuilding each batch with CR LF
 * line endings.
 */
#include "script.h"

#include "common/text.h"

namespace korvitan::db {

QStringList splitLines(const QString& text) {
    QStringList lines;
    if (text.isEmpty()) return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        // A CR LF pair counts as one break, so "a\r\nb" gives two lines, not three.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // A trailing line break adds no empty last line.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool isBatchSeparator(const QString& line) {
    const QString t = trim(line);
    return t.size() == 2 && (t[0] == u'G' || t[0] == u'g') && (t[1] == u'O' || t[1] == u'o');
}

QStringList splitScript(const QString& script) {
    QStringList batches;
    QString batch;
    const QStringList lines = splitLines(script);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool separator = isBatchSeparator(lines[i]);
        if (!separator) batch += lines[i] + QStringLiteral("\r\n");
        // The last line closes the final batch, so "a\nGO" gives one batch "a\r\n", and "GO\na"
        // gives "" then "a\r\n".
        if (separator || i + 1 == lines.size()) {
            batches << batch;
            batch.clear();
        }
    }
    return batches;
}

}  // namespace korvitan::db
