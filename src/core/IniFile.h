#pragma once

#include "core/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An INI file that is read as written and changed in place. Sections and keys
// match without regard to case; the first of duplicate sections or keys is the
// one read and written. Lines may end in CR LF, LF or CR. Writing a key
// rewrites only its line: comments, order, line endings and encoding stay as
// they were, except that a Windows-1252 file becomes UTF-8 with a BOM when a
// value does not fit Windows-1252.
class IniFile final
{
public:
    // A missing file reads as empty.
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }
    bool sectionExists(const QString& section) const;
    QStringList readSection(const QString& section) const;
    QStringList readSectionValues(const QString& section) const;
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;

    // Throws CorvanaError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);

private:
    struct Line
    {
        QByteArray raw;  // the line's bytes, with its line ending
        QString section; // set on a section header
        QString key;     // set on a key line
        QString value;
        bool isSection = false;
        bool isKey = false;
    };

    void parse(const QByteArray& bytes);
    Line parseLine(const QByteArray& raw) const;
    int sectionIndex(const QString& section) const;
    int sectionEnd(int headerIndex) const;
    int keyIndex(int headerIndex, const QString& key) const;
    QByteArray lineEnding() const;
    void chooseEncoding(const QString& written);
    void save() const;

    QString m_fileName;
    QList<Line> m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
    bool m_hasBom = false;
    bool m_ascii = true; // no byte beyond ASCII: either encoding reads it alike
};
