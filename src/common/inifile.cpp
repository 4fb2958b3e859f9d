/*
 * Reads an INI file into sections of key and value entries, kept in file order, and looks them up
 * by case-insensitive names. The bytes are decoded first: a byte-order mark picks its own
 * encoding, otherwise the given code page, which on Windows is the system's own and elsewhere
 * windows-1250. parse() walks the lines, opening or rejoining sections and appending entries to
 * the current one; the read methods search the single section of that name and return the first
 * matching key.
 */
#include "inifile.h"

#include <QFile>
#include <QStringDecoder>

#include "text.h"

namespace korvitan {

namespace {

QString decode(const QByteArray& bytes, const QByteArray& ansiCodePage) {
    // encodingForData answers only when the bytes begin with a byte-order mark.
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);  // skips the mark itself
        return decoder.decode(bytes);
    }
    // Qt knows no "System" by name, and a code page it cannot find is better read as the system's
    // own than as Latin-1, which turns every Czech letter into another one.
    QStringDecoder decoder(ansiCodePage == kSystemCodePage ? QStringDecoder() : QStringDecoder(ansiCodePage.constData()));
    if (!decoder.isValid()) decoder = QStringDecoder(QStringConverter::System);
    return decoder.decode(bytes);
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QByteArray ansiCodePageOf(OperatingSystem os) {
    return os == OperatingSystem::Windows ? QByteArray(kSystemCodePage) : QByteArrayLiteral("windows-1250");
}

QByteArray defaultAnsiCodePage() {
#ifdef _WIN32
    return ansiCodePageOf(OperatingSystem::Windows);
#else
    return ansiCodePageOf(OperatingSystem::Other);
#endif
}

IniFile::IniFile(const QString& path, const QByteArray& ansiCodePage) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) parse(decode(file.readAll(), ansiCodePage));
}

IniFile IniFile::fromBytes(const QByteArray& content, const QByteArray& ansiCodePage) {
    IniFile ini;
    ini.parse(decode(content, ansiCodePage));
    return ini;
}

void IniFile::parse(const QString& text) {
    Section* current = nullptr;
    for (const QStringView rawLine : QStringTokenizer(text, u'\n')) {
        const QString line = trim(rawLine.toString());
        // Lines starting with ';' are comments.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without a closing bracket the rest of the line is the name: "[Evidence" gives
            // "Evidence", as "[Evidence]" does with close 9 and length 8.
            const QString name = trim(line.mid(1, close < 0 ? -1 : close - 1));
            auto it = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return sameName(s.name, name); });
            if (it == sections_.end()) {
                sections_.push_back(Section{name, {}});
                current = &sections_.back();
            } else {
                current = &*it;  // a repeated section continues the first one
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // "=value" has eq 0 and is skipped as having no key; lines before the first section header
        // are skipped too.
        if (current == nullptr || eq <= 0) continue;  // outside any section, or no key
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
        current->entries.push_back(Entry{trim(line.left(eq)), trim(line.mid(eq + 1))});
    }
}

const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections_)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

// With duplicate keys in a section the first one wins.
QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (sameName(e.key, key)) return e.value;
    return fallback;
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

QStringList IniFile::readSectionValues(const QString& section) const {
    QStringList result;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries) result << e.key + u'=' + e.value;
    return result;
}

}  // namespace korvitan
