/*
 * Drives the timed screen flow. GoTo records the screen asked for and starts the shared go timer,
 * and GoTimerFired stops that timer and hands the scheduled screen to OnScreen. Moving forward
 * pushes the current screen onto a bounded history, which "_ANTERIOR" pops to go back;
 * GoToFirstScreen empties it for a fresh visit. The screens' link commands are routed here to a
 * screen change, a presentation document or a mail address. The one-shot before and after
 * callbacks are run and cleared around each transition.
 */
#include "engine/LumoraEngine.h"

#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "core/MovieCommand.h"
#include "core/PerfMarks.h"
#include "documents/DocumentOpener.h"

// Only schedules a screen. A later request before the timer fires replaces the scheduled name, and
// the timer already running is not started again.
void TLumoraEngine::GoTo(const QString& screenName, int delayMs)
{
    // Setting the interval it already has does not restart the count.
    if (m_goTimer.interval() != delayMs)
        m_goTimer.setInterval(delayMs);
    QString name = screenName;
    // Going back pops the latest screen and pushes nothing. With an empty history the name stays
    // "_ANTERIOR" itself and is scheduled as it is.
    if (UpperCaseAZ(name) == QLatin1String("_ANTERIOR")) {
        if (!m_screenHistory.isEmpty())
            name = m_screenHistory.takeLast();
    } else if (!m_currentScreen.isEmpty()) {
        m_screenHistory.append(m_currentScreen);
        // At 101 entries the oldest is dropped, so at most 100 are kept.
        if (m_screenHistory.size() > kScreenHistoryLimit)
            m_screenHistory.removeFirst();
    }
    m_currentScreen = name;
    qCDebug(lcEngine) << "screen scheduled:" << name << "in" << delayMs << "ms";
    PerfMarks::mark("goto", name);
    if (!m_goTimer.isActive())
        m_goTimer.start();
}

void TLumoraEngine::GoTimerFired()
{
    // Stopping here means each request shows its screen once. With no OnScreen set, nothing is
    // shown.
    m_goTimer.stop();
    // The screen is asked for now, the request's own delay past.
    PerfMarks::mark("show", m_currentScreen);
    if (OnScreen)
        OnScreen(m_currentScreen);
}

QString TLumoraEngine::FirstScreenName() const
{
    // "LOGIN" is used when the settings name no first screen.
    return ReadSetting(QStringLiteral("INTERFAZ/INICIALIZAR/siguiente"), QStringLiteral("ID"),
                       QStringLiteral("LOGIN"));
}

void TLumoraEngine::GoToFirstScreen(int delayMs)
{
    // "_ANTERIOR" must not lead back into the visit that ended.
    m_screenHistory.clear();
    m_currentScreen.clear();
    GoTo(FirstScreenName(), delayMs);
}

// The following screen is read from the current screen's own "siguiente" element. Before any
// screen has been scheduled, it is the first screen.
QString TLumoraEngine::NextScreenName() const
{
    if (m_currentScreen.isEmpty())
        return FirstScreenName();
    return ReadSetting(QStringLiteral("INTERFAZ/") + m_currentScreen + QStringLiteral("/siguiente"),
                       QStringLiteral("ID"), QStringLiteral("LOGIN"));
}

bool TLumoraEngine::RunCommand(const QString& command, const QString& argument)
{
    // A name that MovieCommandNamed does not know gives false without running anything.
    const std::optional<MovieCommand> known = MovieCommandNamed(command);
    return known && RunCommand(*known, argument);
}

bool TLumoraEngine::RunCommand(MovieCommand command, const QString& argument)
{
    switch (command) {
    case MovieCommand::Pantalla:
        // Only the first comma-separated word of the argument is the screen, and it is always
        // scheduled 100 ms ahead.
        GoTo(GetWord(1, argument, u","), 100);
        return true;
    case MovieCommand::VerArchivo:
        // Named from DAT\, often as ..\DOCS\x.pdf: anything in the program's
        // folder may be opened, nothing outside it.
        OpenPresentationDocument(m_pathXML, argument, ProgramFolder.isEmpty() ? m_pathXML : ProgramFolder);
        // True whether or not the document opened, since a refusal is handled inside the opener.
        return true;
    case MovieCommand::MailTo:
        // True even when the opener declines, for example within ten seconds of the last address.
        OpenMailto(argument);
        return true;
    default:
        return false;
    }
}

void TLumoraEngine::setKioskSession(bool on)
{
    m_kioskSession = on;
    // The engine keeps the flag for documents; the mail opener keeps its own copy.
    m_mailto.setKioskSession(on);
}

bool TLumoraEngine::OpenPresentationDocument(const QString& folder, const QString& name,
                                             const QString& boundary)
{
    // A fresh opener for each call, built with the current Container and kiosk flag.
    return DocumentOpener(Container, m_kioskSession).open(folder, name, boundary);
}

void TLumoraEngine::DoBeforeTransition()
{
    // Cleared after the call, so a callback registered from inside is lost.
    if (OnBeforeTransition) {
        // The copy keeps the running callback alive even if the callback reassigns
        // OnBeforeTransition.
        const auto callback = OnBeforeTransition;
        callback();
    }
    OnBeforeTransition = nullptr;
}

void TLumoraEngine::DoAfterTransition()
{
    if (OnAfterTransition) {
        const auto callback = OnAfterTransition;
        callback();
    }
    OnAfterTransition = nullptr;
}
