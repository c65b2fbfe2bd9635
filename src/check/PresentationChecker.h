#pragma once

#include "check/CheckProblem.h"
#include "core/IniFile.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ConnectionString;

namespace pugi {
class xml_node;
}

// Reads a presentation folder as the program would (DAT/SETTINGS.XML, the
// catalogues, the choice lists, the music list and DAT/CONF.INI) and lists
// what will not work, and what the program will do about it. Contacts no
// server and plays nothing: videos are handed to the probe.
class PresentationChecker final
{
public:
    // Gives an empty text when the media layer can play the file, or why not.
    using MediaProbe = std::function<QString(const QString& path)>;

    explicit PresentationChecker(QString programFolder);
    ~PresentationChecker();

    void setMediaProbe(MediaProbe probe) { m_probe = std::move(probe); }

    QList<CheckProblem> run();

    static bool hasErrors(const QList<CheckProblem>& problems);
    // "file:line: element: error: what. action." for one finding.
    static QString format(const CheckProblem& problem);
    // "N errores, M avisos".
    static QString summary(const QList<CheckProblem>& problems);

private:
    struct Settings;

    void add(CheckSeverity severity, const QString& file, int line, const QString& element,
             const QString& what, const QString& action);
    // Finds a file as the program would: exact, or by another letter case
    // (a warning). False, with an error, when it is missing or unreadable.
    bool checkFile(const QString& folder, const QString& name, int line, const QString& element,
                   const QString& action);
    void checkTextEncoding(const QString& relative, const QByteArray& bytes);
    // The bytes of a text file, its encoding noted; an error when it cannot be read.
    std::optional<QByteArray> readText(const QString& relative, const QString& element,
                                       const QString& what, const QString& action);

    void checkSettings();
    void checkGeneral();
    void checkIdleTimes();
    void checkScreen(const QString& screen);
    void checkBackground(const QString& path, const QString& folder);
    void checkNumbers(const QString& path, const QStringList& names, const QString& action);
    void checkPlacement(const QString& path, const QString& action);
    void checkButton(const QString& path, const QString& folder);
    void checkIntroMedia();
    void checkMenuMovies();
    void checkCatalogue(const QString& section);
    void checkChoiceLists();
    void checkMusic();
    void checkKeyboard();
    void checkDocuments();
    void checkConfIni();
    // The consent text of the registration and the privacy keys of CONF.INI.
    void checkConsent();
    // [SERVIDOR] of CONF.INI, the server a kiosk forwards to; true when the
    // kiosk will forward (it then sends no mail itself).
    bool checkServer();
    // [GENERAL] CodigoOperador: without it any visitor and any movie opens
    // the operator's dialogs.
    void checkOperatorCode();
    // A server of section reached in clear by choice ("SSL=disable").
    void warnClearByChoice(const ConnectionString& parts, const QString& section);
    // Links inside the folder that lead out of it: a movie reads nothing through them.
    void checkLinks();
    // CONF.INI, read once, when first asked for.
    const IniFile& conf();

    QString m_folder;
    MediaProbe m_probe;
    std::unique_ptr<Settings> m_settings;
    QList<CheckProblem> m_problems;
    std::optional<IniFile> m_conf;
};
