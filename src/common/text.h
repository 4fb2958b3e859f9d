// Small text routines from which the program builds its SQL and its messages.
#pragma once

#include <QString>
#include <QStringList>

namespace korvitan {

// Removes the characters of codes 0 to 32 from both ends. Unlike QString::trimmed() it strips
// every control character and leaves Unicode spaces such as U+00A0 alone.
QString Trim(const QString& s);

// The name of the first "name=value" entry whose trimmed value equals aValue exactly; empty if none.
QString GetNameOfValue(const QStringList& entries, const QString& aValue);

inline QString IIF(bool condition, const QString& whenTrue, const QString& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

// Replaces CR LF pairs, then lone CRs, by aReplacement; a lone LF stays.
QString ReplaceCRLF(const QString& s, const QString& aReplacement);

// Every line break (CR LF, a lone CR or a lone LF) as CR LF: how notes are stored, since other
// programs reading them expect Windows line ends.
QString WithCrLfLineBreaks(const QString& s);
// Every CR LF and lone CR as LF: how Qt's text widgets break lines.
QString WithLfLineBreaks(const QString& s);

// N'...' with every single quote doubled.
QString NQuotedStr(const QString& s);

// NULL for a text that is empty once trimmed, otherwise NQuotedStr of the untrimmed text.
QString SQLStrOrNull(const QString& s);

// The digits of a positive identifier, NULL for 0 and below (0 means "none").
QString SQLIntOrNull(qint32 id);

}  // namespace korvitan
