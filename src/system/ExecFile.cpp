/*
 * Starts a program from a command line or, when allowed, opens a document with the desktop's
 * default application, found through the freedesktop.org MIME lists and desktop entries. Unless
 * only association is allowed, Execute first tries the command line plus parameters as a program.
 * It then resolves the command line as a document, asks DesktopAssociations for a command built
 * from an Exec line, appends the parameters and starts that. start resolves the program word,
 * launches it detached or attached, sets its nice value on Unix and, when waiting, hands it to
 * waitFor. Every failed path ends in fail, which records the code, logs, calls OnFail and emits
 * failed.
 */
#include "system/ExecFile.h"

#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/PathResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Splits text into words: blanks separate, and any of `quotes` groups up to
// the same quote again; inside quotes, with `escapes`, a backslash takes the
// next character as it is.
QStringList splitWords(const QString& text, QStringView quotes, bool escapes)
{
    QStringList words;
    QString word;
    bool inWord = false;
    // Example with both quote kinds and no escapes: a "b c" '' d gives a, b c, an empty word and
    // d. An empty pair of quotes still makes a word because the opening quote sets inWord.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!quote.isNull()) {
            // A backslash that is the last character has nothing to take, so it falls through and
            // is kept as it is.
            if (escapes && ch == QLatin1Char('\\') && i + 1 < text.size())
                word += text[++i];
            else if (ch == quote)
                quote = QChar();
            else
                word += ch;
        } else if (ch.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (quotes.contains(ch)) {
            quote = ch;
            inWord = true;
        } else {
            word += ch;
            inWord = true;
        }
    }
    // An unclosed quote takes the rest of the text into the last word, which is still kept.
    if (inWord)
        words << word;
    return words;
}

// The command line and the parameters are each cut to this many characters.
constexpr int kMaxText = 255;

// The desktop's default application for a document, as the freedesktop.org
// MIME applications and desktop entry rules give it.
class DesktopAssociations final
{
public:
    // Tries the exact type, then its aliases, then every ancestor, so a type with no application
    // of its own falls back to a broader one. The first name for which applicationFor finds an
    // entry decides, and its result is returned as is, even when empty.
    QStringList commandFor(const QString& fileName) const
    {
        const QMimeDatabase mimeDb;
        const QMimeType type = mimeDb.mimeTypeForFile(fileName);
        if (!type.isValid())
            return {};
        QStringList candidates{type.name()};
        candidates += type.aliases();
        candidates += type.allAncestors();
        for (const QString& mime : std::as_const(candidates)) {
            const QString entry = applicationFor(mime);
            if (!entry.isEmpty())
                return execCommand(entry, fileName);
        }
        return {};
    }

private:
    // Every config folder comes before the application folders. Within each folder, the
    // desktop-specific lists come first, lower-cased and in XDG_CURRENT_DESKTOP order, then the
    // plain mimeapps.list. With XDG_CURRENT_DESKTOP=A:B a folder gives a-mimeapps.list,
    // b-mimeapps.list, then mimeapps.list. Only files that exist are returned.
    static QStringList mimeAppsLists()
    {
        QStringList desktops;
        const QString current = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        for (const QString& name : current.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            desktops << name.toLower() + QStringLiteral("-mimeapps.list");
        desktops << QStringLiteral("mimeapps.list");

        QStringList folders =
            QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        for (const QString& data : applicationFolders())
            folders << data;
        QStringList lists;
        for (const QString& folder : std::as_const(folders)) {
            for (const QString& name : std::as_const(desktops)) {
                const QString path = folder + QLatin1Char('/') + name;
                if (QFileInfo(path).isFile())
                    lists << path;
            }
        }
        return lists;
    }

    // Each GenericDataLocation folder with /applications appended, in QStandardPaths order.
    static QStringList applicationFolders()
    {
        QStringList folders;
        const QStringList data =
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString& folder : data)
            folders << folder + QStringLiteral("/applications");
        return folders;
    }

    // The semicolon-separated ids under one MIME key. Empty pieces, such as the one after a
    // trailing semicolon, are dropped.
    static QStringList entries(const IniFile& list, const QString& section, const QString& mime)
    {
        return list.readString(section, mime).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }

    // The desktop entry file of an application id, or empty when it is not
    // installed or is hidden.
    static QString entryFile(const QString& id)
    {
        // An id with a dash is also tried with its first dash as a folder separator, so
        // foo-bar.desktop is also looked for as foo/bar.desktop. This is the reverse of how
        // declaringEntry turns subfolders into ids.
        QStringList names{id};
        if (id.contains(QLatin1Char('-')))
            names << QString(id).replace(id.indexOf(QLatin1Char('-')), 1, QLatin1Char('/'));
        for (const QString& folder : applicationFolders()) {
            for (const QString& name : std::as_const(names)) {
                const QString path = folder + QLatin1Char('/') + name;
                // The first file found ends the search even when it is hidden or has no Exec, so
                // such an entry in an earlier folder masks one in a later folder.
                if (QFileInfo(path).isFile())
                    return usable(path) ? path : QString();
            }
        }
        return {};
    }

    // An entry counts when Hidden is not exactly true and it has an Exec value.
    static bool usable(const QString& path)
    {
        const IniFile entry(path);
        const QString section = QStringLiteral("Desktop Entry");
        return entry.readString(section, QStringLiteral("Hidden")) != QLatin1String("true") &&
               !entry.readString(section, QStringLiteral("Exec")).isEmpty();
    }

    // Three passes. First, a Default Applications entry from any list. Second, Added Associations,
    // skipping ids removed by an earlier list. Third, any installed entry that declares the type
    // and that no list removed.
    QString applicationFor(const QString& mime) const
    {
        const QStringList lists = mimeAppsLists();
        for (const QString& path : lists) {
            const IniFile list(path);
            for (const QString& id : entries(list, QStringLiteral("Default Applications"), mime)) {
                const QString file = entryFile(id);
                if (!file.isEmpty())
                    return file;
            }
        }
        QStringList removed;
        for (const QString& path : lists) {
            const IniFile list(path);
            for (const QString& id : entries(list, QStringLiteral("Added Associations"), mime)) {
                const QString file = removed.contains(id) ? QString() : entryFile(id);
                if (!file.isEmpty())
                    return file;
            }
            // Removals are gathered only after the list's own additions are read. A list's
            // removals therefore mask additions of later lists only, and all of them mask the
            // declaring entries.
            removed += entries(list, QStringLiteral("Removed Associations"), mime);
        }
        return declaringEntry(mime, removed);
    }

    // Any installed application that declares the type itself.
    static QString declaringEntry(const QString& mime, const QStringList& removed)
    {
        // An id found in an earlier folder hides the same id in later ones, whether or not the
        // first one is usable, because it is marked seen before the check.
        QStringList seen;
        for (const QString& folder : applicationFolders()) {
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // The id is the path relative to the applications folder with slashes turned into
                // dashes: sub/app.desktop becomes sub-app.desktop.
                const QString id =
                    QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                seen << id;
                if (removed.contains(id) || !usable(path))
                    continue;
                const IniFile entry(path);
                const QStringList types =
                    entry.readString(QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"))
                        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
                // MimeType entries are compared without regard to case.
                if (types.contains(mime, Qt::CaseInsensitive))
                    return path;
            }
        }
        return {};
    }

    // Undoes desktop-entry value escapes. \s, \n, \t and \r become their characters, a backslash
    // before any other character yields that character, and a lone trailing backslash stays.
    static QString unescapeValue(const QString& value)
    {
        QString out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar ch = value[i];
            if (ch != QLatin1Char('\\') || i + 1 >= value.size()) {
                out += ch;
                continue;
            }
            const QChar next = value[++i];
            switch (next.unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            default:
                out += next;
                break;
            }
        }
        return out;
    }

    // Splits an Exec value: blanks separate, double quotes group, and inside
    // them a backslash escapes the next character.
    static QStringList execWords(const QString& exec) { return splitWords(exec, u"\"", true); }

    // Expands the field codes of each Exec word. %f, %F, %u and %U become the file name, %c the
    // Name value, %k the entry's path and %% a percent sign. %i standing alone becomes --icon with
    // the Icon value, or nothing when there is no icon.
    static QStringList execCommand(const QString& entryPath, const QString& fileName)
    {
        const IniFile entry(entryPath);
        const QString section = QStringLiteral("Desktop Entry");
        const QStringList words =
            execWords(unescapeValue(entry.readString(section, QStringLiteral("Exec"))));
        QStringList command;
        bool fileGiven = false;
        for (const QString& word : words) {
            if (word == QLatin1String("%i")) {
                const QString icon = entry.readString(section, QStringLiteral("Icon"));
                if (!icon.isEmpty())
                    command << QStringLiteral("--icon") << icon;
                continue;
            }
            QString out;
            bool empty = false;
            for (qsizetype i = 0; i < word.size(); ++i) {
                if (word[i] != QLatin1Char('%') || i + 1 >= word.size()) {
                    out += word[i];
                    continue;
                }
                const QChar code = word[++i];
                switch (code.unicode()) {
                case 'f':
                case 'F':
                case 'u':
                case 'U':
                    out += fileName;
                    fileGiven = true;
                    break;
                case 'c':
                    out += entry.readString(section, QStringLiteral("Name"));
                    break;
                case 'k':
                    out += entryPath;
                    break;
                case '%':
                    out += QLatin1Char('%');
                    break;
                default:
                    // Other codes vanish, and a word made of only such a code is dropped: %d alone
                    // disappears, while x%dy becomes xy.
                    empty = word.size() == 2;
                    break; // deprecated codes
                }
            }
            if (!empty)
                command << out;
        }
        // An Exec with no usable words gives no command.
        if (command.isEmpty())
            return {};
        // When no code placed the file, it is appended last, so an Exec of just a program name
        // still receives the document.
        if (!fileGiven)
            command << fileName;
        return command;
    }
};

// Unix nice values: idle runs at the weakest 19, high at -10 and real time at -20, while normal
// keeps 0, for which start skips setpriority.
int niceValue(TPriorityClass priority)
{
    switch (priority) {
    case TPriorityClass::pcIdle:
        return 19;
    case TPriorityClass::pcHigh:
        return -10;
    case TPriorityClass::pcRealTime:
        return -20;
    case TPriorityClass::pcNormal:
        break;
    }
    return 0;
}

} // namespace

TExecFile::TExecFile(QObject* owner)
    : QObject(owner)
{}

TExecFile::~TExecFile() = default;

void TExecFile::setCommandLine(const QString& text)
{
    // A text of 300 characters keeps its first 255.
    m_commandLine = text.left(kMaxText);
}

void TExecFile::setParameters(const QString& text)
{
    m_parameters = text.left(kMaxText);
}

QStringList TExecFile::SplitCommandLine(const QString& text)
{
    // Both quote kinds group and no escapes apply, so "C:\dir\a b" gives the one word C:\dir\a b
    // with its backslashes.
    return splitWords(text, u"\"'", false);
}

QStringList TExecFile::AssociatedCommand(const QString& fileName)
{
    return DesktopAssociations().commandFor(fileName);
}

bool TExecFile::Execute()
{
    // Cleared so that no code from an earlier run is reported. A failed direct start leaves its
    // reason here, and the association path may overwrite it.
    m_errorCode = 0;
    // Command line and parameters are joined with a blank before splitting, so the first word of
    // the command line is the program.
    if (!m_associateOnly &&
        start(SplitCommandLine(m_commandLine + QLatin1Char(' ') + m_parameters)))
        return true;

    if (m_associate || m_associateOnly) {
        // The whole command line, not its first word, is taken as the document path, so a name
        // with blanks needs no quotes.
        const QString document = PathResolver::resolve(m_commandLine);
        // A missing document, or a folder, fails with ENOENT.
        if (!QFileInfo(document).isFile()) {
            fail(ENOENT);
            return false;
        }
        QStringList command = AssociatedCommand(QFileInfo(document).absoluteFilePath());
        if (command.isEmpty()) {
            qCInfo(lcSystem) << "no application opens" << document;
            fail(NoAssociation);
            return false;
        }
        // The parameters come after the association's own arguments, and so after the file name
        // when the Exec line placed it.
        command += SplitCommandLine(m_parameters);
        if (start(command))
            return true;
    }
    // Reached when every start tried has failed; m_errorCode holds the reason from the last one.
    fail(m_errorCode);
    return false;
}

// A program word holding a slash or backslash is a path: once resolved, it must exist (else
// ENOENT) and be an executable file (else EACCES). A bare name is searched on PATH by
// findExecutable, giving ENOENT when it is not found.
bool TExecFile::start(QStringList words)
{
    if (words.isEmpty()) {
        m_errorCode = ENOENT;
        return false;
    }
    QString program = words.takeFirst();
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))) {
        program = PathResolver::resolve(program);
        const QFileInfo info(program);
        if (!info.exists()) {
            m_errorCode = ENOENT;
            return false;
        }
        if (!info.isFile() || !info.isExecutable()) {
            m_errorCode = EACCES;
            return false;
        }
        program = info.absoluteFilePath();
    } else {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) {
            m_errorCode = ENOENT;
            return false;
        }
    }

    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(words);
    // The child reads from the null device and writes to this program's own output and error
    // channels.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    qint64 pid = 0;
    if (!m_wait) {
        // Detached, the child is not tied to this QProcess and pid is filled in by startDetached.
        // When waiting, it starts attached so that waitFor can watch it.
        if (!process->startDetached(&pid)) {
            m_errorCode = ENOEXEC;
            return false;
        }
    } else {
        process->start();
        if (!process->waitForStarted(-1)) {
            m_errorCode = ENOEXEC;
            return false;
        }
        pid = process->processId();
    }
    m_processId = pid;
    qCInfo(lcSystem) << "started" << program << words << "as" << pid;
#ifdef Q_OS_UNIX
    // The priority is set after the start, so the child first runs at the default priority. Normal
    // priority, or a pid of 0, skips the call.
    if (const int nice = niceValue(m_priority); nice != 0 && pid > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice);
#endif
    if (!m_wait)
        return true;
    // Releasing the pointer keeps QProcess's destructor, which kills a running child, from ending
    // the program that is still running.
    if (!waitFor(*process)) {
        // The application is ending: leave the program running on its own.
        process->setParent(nullptr);
        (void)process.release();
    }
    return true;
}

// True when the process has ended; false when the wait was cut short because
// the application was told to quit.
bool TExecFile::waitFor(QProcess& process)
{
    // wSuspend, or a missing application object, blocks in waitForFinished with no time limit, so
    // no events are handled meanwhile. Otherwise a local event loop keeps the interface running
    // until finished quits it.
    if (m_waitStyle == TWaitStyle::wSuspend || !QCoreApplication::instance()) {
        process.waitForFinished(-1);
    } else if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop also ends when the application is told to quit; a process still running then
        // means the wait was cut short.
        if (process.state() != QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents();
    }
    m_exitCode = process.exitCode();
    return true;
}

void TExecFile::fail(int errorCode)
{
    m_errorCode = errorCode;
    // The log names the command line, not the command actually tried.
    qCInfo(lcSystem) << "could not start" << m_commandLine << "error" << errorCode;
    // OnFail is optional and runs before failed is emitted.
    if (OnFail)
        OnFail(this);
    emit failed();
}
