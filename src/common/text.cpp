/*
 * Text helpers for building SQL literals and messages: trimming of control characters, lookups in
 * name=value lists, line-break normalisation, quoting and a decimal parser that ignores the
 * locale.
 */
#include "text.h"

#include <cmath>

namespace korvitan {

namespace {
// Space and the C0 controls count as trimmable; DEL and Unicode spaces are kept.
bool isTrimmable(QChar c) { return c.unicode() <= 32; }
}  // namespace

QString trim(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmable(s[begin])) ++begin;
    while (end > begin && isTrimmable(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QString getNameOfValue(const QStringList& entries, const QString& value) {
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) continue;  // an entry without "=" has no value to match
        // Only the value is trimmed, and only the first "=" splits the entry. So for the entry "A
        // = x" and the value "x" the result is "A ", blank included.
        if (trim(entry.mid(eq + 1)) == value) return entry.left(eq);
    }
    return {};
}

QString replaceCRLF(const QString& s, const QString& replacement) {
    QString result = s;
    result.replace(QStringLiteral("\r\n"), replacement);
    // CR LF pairs are replaced first, so each pair yields one replacement rather than two.
    result.replace(u'\r', replacement);
    return result;
}

QString withLfLineBreaks(const QString& s) {
    QString result = s;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

QString withCrLfLineBreaks(const QString& s) {
    // Normalising to LF first keeps an existing CR LF from turning into CR CR LF.
    return withLfLineBreaks(s).replace(u'\n', QStringLiteral("\r\n"));
}

QString nQuotedStr(const QString& s) {
    QString escaped = s;
    // O'Neil becomes N'O''Neil'.
    escaped.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + escaped + u'\'';
}

QString sqlStrOrNull(const QString& s) { return trim(s).isEmpty() ? QStringLiteral("NULL") : nQuotedStr(s); }

QString sqlIntOrNull(qint32 id) { return id > 0 ? QString::number(id) : QStringLiteral("NULL"); }

double decimalNumber(QStringView text, bool* ok) {
    if (ok != nullptr) *ok = false;
    const QStringView t = text.trimmed();
    // Checked by hand: QLocale would take group separators, toDouble an exponent or "inf".
    bool digit = false;
    int separators = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u',' || c == u'.')
            ++separators;
        else if (c != u'-' || i > 0)
            return 0;
    }
    if (!digit || separators > 1) return 0;
    if (ok != nullptr) *ok = true;
    QString latin = t.toString();
    latin.replace(u',', u'.');
    return latin.toDouble();
}

}  // namespace korvitan
