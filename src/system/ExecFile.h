#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

enum class TPriorityClass
{
    pcNormal,
    pcIdle,
    pcHigh,
    pcRealTime
};
enum class TWaitStyle
{
    wRegular,
    wSuspend
};
enum class TWindowStyle
{
    wsNorm,
    wsMinimize,
    wsMaximize,
    wsHide,
    wsMinNoActivate,
    wsShowNoActivate
};

// The program launcher: starts a process, optionally through the desktop's
// default application for a document, and optionally waits for it while the
// user interface keeps running.
//
// The command line is split into words as a shell splits them (blanks
// separate, single and double quotes group), except that a backslash is an
// ordinary character: the settings write folders with it. A program word that
// holds a folder goes through the path resolver.
class TExecFile final : public QObject
{
    Q_OBJECT

public:
    // Error codes beside the system's errno values.
    static constexpr int NoAssociation = 31;

    explicit TExecFile(QObject* owner = nullptr);
    ~TExecFile() override;

    // Texts of at most 255 characters; longer ones are cut.
    const QString& CommandLine() const { return m_commandLine; }
    void setCommandLine(const QString& text);
    const QString& Parameters() const { return m_parameters; }
    void setParameters(const QString& text);

    bool Associate() const { return m_associate; }
    void setAssociate(bool on) { m_associate = on; }
    // Never start CommandLine itself, only through its default application:
    // a document must not run as a program even when it is executable.
    bool AssociateOnly() const { return m_associateOnly; }
    void setAssociateOnly(bool on) { m_associateOnly = on; }

    TPriorityClass Priority() const { return m_priority; }
    void setPriority(TPriorityClass priority) { m_priority = priority; }
    bool Wait() const { return m_wait; }
    void setWait(bool on) { m_wait = on; }
    TWaitStyle WaitStyle() const { return m_waitStyle; }
    void setWaitStyle(TWaitStyle style) { m_waitStyle = style; }
    // Kept for callers; the window manager decides how a new program shows.
    TWindowStyle WindowStyle() const { return m_windowStyle; }
    void setWindowStyle(TWindowStyle style) { m_windowStyle = style; }

    // Called with the launcher when a start fails.
    std::function<void(TExecFile*)> OnFail;

    // The errno value of the last failed start, or NoAssociation.
    int ErrorCode() const { return m_errorCode; }
    // The process of the last start, 0 when none.
    qint64 ProcessId() const { return m_processId; }
    // Exit code of the last process waited for.
    int ExitCode() const { return m_exitCode; }

    bool Execute();

    // Shell-like splitting of a command line (no expansions, backslash kept).
    static QStringList SplitCommandLine(const QString& text);
    // The program and arguments that open the file with the desktop's
    // default application for its type; empty when there is none.
    static QStringList AssociatedCommand(const QString& fileName);

signals:
    void failed();

private:
    bool start(QStringList words);
    bool waitFor(QProcess& process);
    void fail(int errorCode);

    QString m_commandLine;
    QString m_parameters;
    bool m_associate = false;
    bool m_associateOnly = false;
    TPriorityClass m_priority = TPriorityClass::pcNormal;
    bool m_wait = false;
    TWaitStyle m_waitStyle = TWaitStyle::wRegular;
    TWindowStyle m_windowStyle = TWindowStyle::wsNorm;
    int m_errorCode = 0;
    qint64 m_processId = 0;
    int m_exitCode = 0;
};
