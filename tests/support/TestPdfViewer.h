/*
 * Replaces the desktop's default applications for the test process. install() points the XDG
 * variables at a private temporary folder and registers a recording script as the handler of PDF,
 * PNG and HTML files. When code under test opens a file through the desktop, the script leaves its
 * arguments and a copy of the file there for recorded() and content(), and reset() clears them.
 * The variables stay changed for the rest of the process.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    // Creates missing parent folders first. A QVERIFY failure returns only from this function, so
    // the calling test goes on after it is recorded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

// A desktop of the test's own whose PDF viewer records what it was asked to open.
class TestPdfViewer final
{
public:
    void install()
    {
        QVERIFY(m_xdg.isValid());
        const QString data = m_xdg.filePath(QStringLiteral("data"));
        const QString config = m_xdg.filePath(QStringLiteral("config"));
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_xdg.filePath(QStringLiteral("etc")).toUtf8());
        // The system data folder stays so the MIME database is still found, while XDG_CONFIG_DIRS
        // points at an uncreated folder so no system-wide defaults apply.
        qputenv("XDG_DATA_DIRS", "/usr/share");
        qunsetenv("XDG_CURRENT_DESKTOP");
        const QString recorder = m_xdg.filePath(QStringLiteral("visor/record.sh"));
        // The script fills a temporary list and moves it into place, so a reader never sees half a
        // list; any argument naming an existing file has its bytes copied to args.txt.content.
        writeFile(recorder, R"(#!/bin/sh
out="$(dirname "$0")/args.txt"
: > "$out.tmp"
for a in "$@"; do printf '%s\n' "$a" >> "$out.tmp"; [ -f "$a" ] && cat "$a" > "$out.content"; done
mv "$out.tmp" "$out"
)",
                  true);
        // It stands for the desktop's picture viewer and browser as well.
        writeFile(config + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\napplication/pdf=corvana-pdf.desktop\n"
                  "image/png=corvana-pdf.desktop\ntext/html=corvana-pdf.desktop\n");
        writeFile(data + QStringLiteral("/applications/corvana-pdf.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Visor PDF\nExec=\"" + recorder.toUtf8() +
                      "\" --visor %f\n");
    }

    // Forgets the last run.
    void reset()
    {
        QFile::remove(m_xdg.filePath(QStringLiteral("visor/args.txt")));
        QFile::remove(m_xdg.filePath(QStringLiteral("visor/args.txt.content")));
    }

    // What the file the last run was given held.
    QByteArray content() const
    {
        QFile file(m_xdg.filePath(QStringLiteral("visor/args.txt.content")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The arguments of the last run, or "<not run>".
    QStringList recorded() const
    {
        QFile file(m_xdg.filePath(QStringLiteral("visor/args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not run>")};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_xdg;
};
