// Small text routines from which the program builds its SQL and its messages.
#pragma once

#include <QString>
#include <QStringList>

namespace korvitan {

// Removes the characters of codes 0 to 32 from both ends. Unlike QString::trimmed() it strips
// every control character and leaves Unicode spaces such as U+00A0 alone.
QString trim(const QString& s);

// The name of the first "name=value" entry whose trimmed value equals value exactly; empty if none.
QString getNameOfValue(const QStringList& entries, const QString& value);

inline QString IIF(bool condition, const QString& whenTrue, const QString& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

// Replaces CR LF pairs, then lone CRs, by replacement; a lone LF stays.
QString replaceCRLF(const QString& s, const QString& replacement);

// Every line break (CR LF, a lone CR or a lone LF) as CR LF: how notes are stored, since other
// programs reading them expect Windows line ends.
QString withCrLfLineBreaks(const QString& s);
// Every CR LF and lone CR as LF: how Qt's text widgets break lines.
QString withLfLineBreaks(const QString& s);

// N'...' with every single quote doubled.
QString nQuotedStr(const QString& s);

// NULL for a text that is empty once trimmed, otherwise nQuotedStr of the untrimmed text.
QString sqlStrOrNull(const QString& s);

// The digits of a positive identifier, NULL for 0 and below (0 means "none").
QString sqlIntOrNull(qint32 id);

// A decimal number as Czech users write it in Korvitan.ini: digits with a decimal comma or point,
// an optional minus, blanks around it ignored ("7,5", "7.5", " 8 "). No thousands separators and no
// exponent, whatever the locale. ok (when given) tells whether the text was such a number; 0 if not.
double decimalNumber(QStringView text, bool* ok = nullptr);

}  // namespace korvitan
