/*
 * Routes a movie's command by its name. run asks dispatch, logs names nobody took and then tells
 * the visit, when one is set, about every command, taken or not. dispatch tries the engine's link
 * callback first and only then the screen's handler.
 */
#include "visit/MovieCommands.h"

#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "visit/Visit.h"

MovieCommands::MovieCommands(LinkCommands links, Visit* visit)
    : m_links(std::move(links))
    , m_visit(visit)
{}

void MovieCommands::on(MovieCommand command, Handler handler)
{
    // A second on() for the same command replaces the earlier handler.
    m_handlers[command] = std::move(handler);
}

bool MovieCommands::run(const QString& command, const QString& args)
{
    const bool handled = dispatch(command, args);
    if (!handled)
        logUnhandled(command);
    if (m_visit)
        m_visit->commandReceived(command, handled, args);
    return handled;
}

bool MovieCommands::dispatch(const QString& command, const QString& args)
{
    const std::optional<MovieCommand> known = MovieCommandNamed(command);
    if (!known)
        return false;
    // When the link callback takes a command, the screen's handler for it never runs.
    if (m_links && m_links(*known, args))
        return true;
    const auto handler = m_handlers.find(*known);
    if (handler == m_handlers.end())
        return false;
    handler->second(args);
    return true;
}

void MovieCommands::logUnhandled(const QString& command)
{
    // A movie may send a name a second over and over, or a new one each time.
    const QString name = UpperCaseAZ(command.left(40));
    // Once kLoggedNames names are in the set, later new names go unlogged, so the set stays small.
    // Cutting the name to 40 characters also bounds each entry.
    if (m_logged.contains(name) || m_logged.size() >= kLoggedNames)
        return;
    m_logged.insert(name);
    qCInfo(lcVisit) << "movie command taken by no one:" << name;
}
