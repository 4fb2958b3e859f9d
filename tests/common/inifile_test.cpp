/*
 * Exercises IniFile built from bytes and from a file path. It covers decoding chosen by byte order
 * mark or code page, section and key lookup that ignores case and surrounding blanks, and
 * tolerance of malformed lines. It also covers random or very large input and a missing file.
 * Reads go through readString, which falls back to a default, through readSectionValues, which
 * returns name=value lines in file order, and through sectionExists.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "common/inifile.h"

using namespace korvitan;

namespace {

// Encodes text as windows-1250 bytes, the form in which most samples are fed to fromBytes without
// a mark.
QByteArray cp1250(const QString& text) { return QStringEncoder("windows-1250").encode(text); }

// The sample has CRLF endings, a comment line, blanks around keys and values, and keys out of
// numeric order. So readSectionValues must keep file order and drop the blanks around "=".
const QString kSample = QStringLiteral(
    "; connection\r\n"
    "[Pripojeni]\r\n"
    "  Server =  srv\\ERP  \r\n"
    "DBName=Výroba\r\n"
    "\r\n"
    "[TypyCinnosti_0]\r\n"
    "2=Vývoj\r\n"
    "1 = Montáž\r\n"
    "3=Analýza\r\n");

}  // namespace

TEST(IniFile, ReadsKeysWithoutRegardToCaseAndBlanks) {
    const IniFile ini = IniFile::fromBytes(cp1250(kSample));
    EXPECT_EQ(ini.readString("pripojeni", "SERVER"), "srv\\ERP");
    EXPECT_EQ(ini.readString("Pripojeni", "DBName"), "Výroba");
    EXPECT_EQ(ini.readString("Pripojeni", "Missing", "def"), "def");
    // Without a third argument, a miss reads as an empty string.
    EXPECT_EQ(ini.readString("Nothing", "Server"), "");
    EXPECT_EQ(ini.readSectionValues("typycinnosti_0"), (QStringList{"2=Vývoj", "1=Montáž", "3=Analýza"}));
    EXPECT_TRUE(ini.readSectionValues("TypyCinnosti_1").isEmpty());
}

TEST(IniFile, ByteOrderMarksOverrideTheCodePage) {
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + kSample.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2);
    // Appends the QString's UTF-16 code units as raw bytes after the FF FE mark.
    utf16le += QByteArray(reinterpret_cast<const char*>(kSample.utf16()), kSample.size() * 2);
    QByteArray utf16be = QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom).encode(kSample);
    for (const QByteArray& bytes : {utf8, utf16le, utf16be}) {
        const IniFile ini = IniFile::fromBytes(bytes);
        EXPECT_EQ(ini.readString("Pripojeni", "DBName"), "Výroba");
        EXPECT_EQ(ini.readString("TypyCinnosti_0", "1"), "Montáž");
    }
    // The mark is no part of the first line.
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[S]\nk=v").readString("S", "k"), "v");
    // Without a mark the configured code page applies.
    EXPECT_EQ(IniFile::fromBytes(kSample.toUtf8(), "UTF-8").readString("Pripojeni", "DBName"), "Výroba");
}

// Without a mark: Windows reads the workstation's ANSI code page, which Qt's System decoder is
// there (here it is UTF-8, which is what tells it from Latin-1); elsewhere windows-1250. A code
// page Qt does not know falls back to the system's, never to Latin-1.
TEST(IniFile, TheCodePageWithoutAMarkDependsOnTheSystem) {
    const QString dbName = QStringLiteral("Výroba");
    // These bytes are in the system's own code page and are expected to decode both for Windows
    // and for an unknown code page name.
    const QByteArray systemBytes = QStringEncoder(QStringConverter::System).encode("[P]\nDBName=" + dbName);
    struct Case {
        QByteArray codePage;
        QByteArray bytes;
    };
    const Case cases[] = {
        {ansiCodePageOf(OperatingSystem::Windows), systemBytes},
        {ansiCodePageOf(OperatingSystem::Other), cp1250("[P]\nDBName=" + dbName)},
        {"no-such-code-page", systemBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage.toStdString());
        EXPECT_EQ(IniFile::fromBytes(c.bytes, c.codePage).readString("P", "DBName"), dbName);
    }
}

// A line before the first section, a line without "=" and a line with an empty key are all
// dropped. For a key repeated in another case, readString keeps the first while readSectionValues
// lists both. "[s]" joins section "S", and a header without "]" still opens a section.
TEST(IniFile, OddLinesAreSkippedNotFatal) {
    const IniFile ini =
        IniFile::fromBytes(cp1250(QStringLiteral("orphan=before any section\n"
                                                 "[S]\n"
                                                 "no equals sign here\n"
                                                 "=no key\n"
                                                 ";k=commented out\n"
                                                 "k=first\n"
                                                 "K=second\n"
                                                 "empty=\n"
                                                 "[s]\n"
                                                 "more=1\n"
                                                 "[unterminated\n"
                                                 "u=2\n")));
    EXPECT_EQ(ini.readString("S", "k"), "first");
    // A present but empty value is returned as it is; the default applies only to a missing key.
    EXPECT_EQ(ini.readString("S", "empty", "def"), "");
    EXPECT_EQ(ini.readSectionValues("S"), (QStringList{"k=first", "K=second", "empty=", "more=1"}));
    EXPECT_EQ(ini.readString("unterminated", "u"), "2");
    EXPECT_FALSE(ini.sectionExists("orphan"));
}

// 64 KiB of random bytes, also behind UTF-16 and UTF-8 marks, must only parse without crashing; no
// result is checked.
TEST(IniFile, GarbageAndHugeInputDoNotCrash) {
    QByteArray garbage(64 * 1024, '\0');
    auto* rng = QRandomGenerator::global();
    for (char& c : garbage) c = static_cast<char>(rng->bounded(256));
    IniFile::fromBytes(garbage).readSectionValues("S");
    IniFile::fromBytes(QByteArray("\xFF\xFE") + garbage).readString("S", "k");
    IniFile::fromBytes(QByteArray("\xEF\xBB\xBF") + garbage).readString("S", "k");

    const QByteArray longValue(4 * 1024 * 1024, 'x');
    // A 4 MiB value comes back whole, so no line length limit cuts it.
    const IniFile ini = IniFile::fromBytes("[S]\nk=" + longValue + "\n");
    EXPECT_EQ(ini.readString("S", "k").size(), longValue.size());
}

TEST(IniFile, MissingFileReadsAsEmpty) {
    QTemporaryDir dir;
    // The path names a file that is never created inside a fresh temporary directory, so every
    // read returns its default.
    const IniFile missing(dir.filePath("Korvitan.ini"));
    EXPECT_EQ(missing.readString("Pripojeni", "Server", "def"), "def");

    QFile file(dir.filePath("real.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cp1250(kSample));
    file.close();
    EXPECT_EQ(IniFile(file.fileName()).readString("Pripojeni", "DBName"), "Výroba");
}
