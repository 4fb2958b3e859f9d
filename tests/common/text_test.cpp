/*
 * Checks the text helpers: building SQL literals, parsing decimals written with a comma or a
 * point, trimming control characters, rewriting line breaks, looking up a name in name=value
 * lines, and the version strings.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "common/version.h"

using namespace korvitan;

TEST(Text, SqlLiterals) {
    struct Case {
        QString input;
        QString quoted;
        QString orNull;
    };
    // nQuotedStr doubles each single quote and adds the N prefix. sqlStrOrNull gives NULL for
    // blank text and otherwise the quoted text without trimming it.
    const Case cases[] = {
        {"", "N''", "NULL"},
        {"   ", "N'   '", "NULL"},
        {"\t\r\n", "N'\t\r\n'", "NULL"},
        {" x ", "N' x '", "N' x '"},
        {"O'Neil", "N'O''Neil'", "N'O''Neil'"},
        {"''", "N''''''", "N''''''"},
        {"Žluťoučký kůň", "N'Žluťoučký kůň'", "N'Žluťoučký kůň'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nQuotedStr(c.input), c.quoted) << c.input.toStdString();
        EXPECT_EQ(sqlStrOrNull(c.input), c.orNull) << c.input.toStdString();
    }
}

TEST(Text, SqlIntOrNull) {
    // Only positive ids become literals; zero, negative values and the minimum int all read as
    // NULL.
    const std::pair<qint32, QString> cases[] = {
        {17, "17"}, {1, "1"}, {0, "NULL"}, {-1, "NULL"}, {2147483647, "2147483647"}, {-2147483647 - 1, "NULL"}};
    for (const auto& [id, expected] : cases) EXPECT_EQ(sqlIntOrNull(id), expected) << id;
}

TEST(Text, DecimalNumberTakesCommaOrPoint) {
    struct Case {
        QString text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"8", true, 8},       {"7,5", true, 7.5},  {"7.5", true, 7.5},  {" 6,25 ", true, 6.25},
        {",5", true, 0.5},    {"-1", true, -1},    {"", false, 0},      {",", false, 0},
        {"1,000.5", false, 0}, {"1e3", false, 0},  {"inf", false, 0},   {"8 h", false, 0},
        {"1 000", false, 0},  {"--1", false, 0},   {"1-", false, 0},
    };
    for (const Case& c : cases) {
        // ok is preset to the opposite of the expected flag, so a call that never writes ok fails
        // the check.
        bool ok = !c.ok;
        EXPECT_EQ(decimalNumber(c.text, &ok), c.value) << c.text.toStdString();
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }
}

TEST(Text, TrimRemovesControlCharactersOnly) {
    EXPECT_EQ(trim(QString("\x01 \t a b \r\n\x1f")), "a b");
    EXPECT_EQ(trim(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));  // not a code 0..32
    EXPECT_EQ(trim(" \n "), "");
}

TEST(Text, replaceCRLF) {
    EXPECT_EQ(replaceCRLF("a\r\nb\rc\nd", " | "), "a | b | c\nd");
    // Each lone CR and each CRLF becomes one separator, while a lone LF stays; so "\r", "\r\n",
    // "\n" gives "__\n".
    EXPECT_EQ(replaceCRLF("\r\r\n\n", "_"), "__\n");
    EXPECT_EQ(replaceCRLF("", "_"), "");
}

TEST(Text, LineBreaksOfNotes) {
    // A CRLF, a lone CR and a lone LF each count as one break. So "d\n\r\ne" holds two breaks and
    // the trailing "\r\r" two more.
    const QString mixed = QStringLiteral("a\r\nb\rc\nd\n\r\ne\r\r");
    EXPECT_EQ(withCrLfLineBreaks(mixed), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n"));
    EXPECT_EQ(withLfLineBreaks(mixed), QStringLiteral("a\nb\nc\nd\n\ne\n\n"));
    EXPECT_EQ(withCrLfLineBreaks(withCrLfLineBreaks(mixed)), withCrLfLineBreaks(mixed));
}

TEST(Text, getNameOfValue) {
    // The line without "=" is skipped, and the second "Oprava" is never reached because the first
    // one matches.
    const QStringList types{"1=Montáž", "2=Oprava", "3= Vývoj ", "4=a=b", "bez rovnítka", "5=Oprava"};
    struct Case {
        QString value;
        QString name;
    };
    const Case cases[] = {
        {"Montáž", "1"},
        {" Montáž", ""},  // the searched text itself is not trimmed
        {"montáž", ""},   // case matters
        {"Vývoj", "3"},   // blanks around the stored value do not
        {"Oprava", "2"},  // the first of two equal values wins
        {"a=b", "4"},     // the name ends at the first "="
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(getNameOfValue(types, c.value), c.name) << c.value.toStdString();
    EXPECT_EQ(getNameOfValue({}, "Montáž"), "");
}

TEST(Text, VersionAndTitle) {
    EXPECT_EQ(getVersionText(), "v1.7");
    EXPECT_EQ(defaultApplicationTitle(), "Korvitan - morvadel v1.7");
}
