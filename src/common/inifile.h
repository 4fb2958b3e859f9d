// Reader of the program's INI file. Section and key names compare without regard to case, blanks
// around "=" and at line ends are ignored, lines starting with ";" are comments. The text is in
// the workstation's ANSI code page unless a UTF-8 or UTF-16 byte-order mark says otherwise.
// A missing or unreadable file reads as empty.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvitan {

enum class OperatingSystem { Windows, Other };

// The code page of INI text without a byte-order mark: on Windows the workstation's ANSI code page
// (kSystemCodePage), elsewhere windows-1250, the one of Czech workstations.
QByteArray ansiCodePageOf(OperatingSystem os);
// ansiCodePageOf the system the program runs on.
QByteArray defaultAnsiCodePage();
// The name that stands for the system's own 8-bit code page (the ANSI code page on Windows).
inline constexpr char kSystemCodePage[] = "System";

class IniFile {
public:
    explicit IniFile(const QString& path, const QByteArray& ansiCodePage = defaultAnsiCodePage());
    static IniFile fromBytes(const QByteArray& content,
                             const QByteArray& ansiCodePage = defaultAnsiCodePage());

    // The value of the first occurrence of the key, trimmed; fallback when it is missing.
    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool sectionExists(const QString& section) const;
    // Every key=value line of the section in file order, duplicates included, as "key=value"
    // with the blanks around "=" removed. Empty when the section is missing.
    QStringList readSectionValues(const QString& section) const;

private:
    IniFile() = default;
    void parse(const QString& text);
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section* find(const QString& section) const;

    std::vector<Section> sections_;
};

}  // namespace korvitan
