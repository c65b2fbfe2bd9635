#pragma once

#include "core/MovieCommand.h"

#include <QSet>
#include <QString>

#include <functional>
#include <map>

class Visit;

// A screen's table of movie commands. Each name is matched once
// (MovieCommandNamed); the engine's link commands go first, what it does not
// take goes to the handler the screen gave for it. A command nobody takes is
// logged once a name.
class MovieCommands final
{
public:
    // Runs a link command; false when it is none.
    using LinkCommands = std::function<bool(MovieCommand, const QString& args)>;
    using Handler = std::function<void(const QString& args)>;

    // visit, when given, hears of every command that arrives.
    explicit MovieCommands(LinkCommands links, Visit* visit = nullptr);

    void on(MovieCommand command, Handler handler);
    // Whether the engine or the screen took the command.
    bool run(const QString& command, const QString& args);

    // Names logged as taken by no one are at most this many.
    static constexpr int kLoggedNames = 16;

private:
    bool dispatch(const QString& command, const QString& args);
    void logUnhandled(const QString& command);

    LinkCommands m_links;
    Visit* m_visit;
    std::map<MovieCommand, Handler> m_handlers;
    QSet<QString> m_logged;
};
