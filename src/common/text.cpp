#include "text.h"

namespace korvitan {

namespace {
bool isTrimmable(QChar c) { return c.unicode() <= 32; }
}  // namespace

QString Trim(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmable(s[begin])) ++begin;
    while (end > begin && isTrimmable(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

QString GetNameOfValue(const QStringList& entries, const QString& aValue) {
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0) continue;  // an entry without "=" has no value to match
        if (Trim(entry.mid(eq + 1)) == aValue) return entry.left(eq);
    }
    return {};
}

QString ReplaceCRLF(const QString& s, const QString& aReplacement) {
    QString result = s;
    result.replace(QStringLiteral("\r\n"), aReplacement);
    result.replace(u'\r', aReplacement);
    return result;
}

QString WithLfLineBreaks(const QString& s) {
    QString result = s;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

QString WithCrLfLineBreaks(const QString& s) { return WithLfLineBreaks(s).replace(u'\n', QStringLiteral("\r\n")); }

QString NQuotedStr(const QString& s) {
    QString escaped = s;
    escaped.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + escaped + u'\'';
}

QString SQLStrOrNull(const QString& s) { return Trim(s).isEmpty() ? QStringLiteral("NULL") : NQuotedStr(s); }

QString SQLIntOrNull(qint32 id) { return id > 0 ? QString::number(id) : QStringLiteral("NULL"); }

}  // namespace korvitan
