// Cutting a script into the batches that are sent to the server one by one.
#pragma once

#include <QString>
#include <QStringList>

namespace korvitan::db {

// Lines split at CR LF, CR or LF. No text gives no lines.
QStringList splitLines(const QString& text);

// A separator line: "GO" in any letter case once the characters of codes 0-32 are trimmed away.
// "GO 2", "GO;" and "--GO" are text, and a separator ends the batch even inside a string literal
// or a comment (the batch is cut before the server parses anything).
bool isBatchSeparator(const QString& line);

// The batches in order, each line followed by CR LF; the separators themselves are never sent.
// Two separators in a row, or one at the start, give an empty batch (an empty string).
QStringList splitScript(const QString& script);

}  // namespace korvitan::db
