/*
 * Keeps one table that pairs commands with their names in capitals and uses it both ways. A hash
 * built from it once turns a name into a command, and a linear scan turns a command back into its
 * name.
 */
#include "core/MovieCommand.h"

#include "core/GlimUtils.h"

#include <QHash>

#include <array>
#include <utility>

namespace {

// The array size must equal the number of entries. A command left out of this table is never
// matched by name, and MovieCommandName returns an empty string for it.
constexpr std::array<std::pair<MovieCommand, const char*>, 10> kNames{{
    {MovieCommand::Pantalla, "PANTALLA"},
    {MovieCommand::VerArchivo, "VERARCHIVO"},
    {MovieCommand::MailTo, "MAILTO"},
    {MovieCommand::CancelarRegistro, "CANCELARREGISTRO"},
    {MovieCommand::OnControles, "ONCONTROLES"},
    {MovieCommand::Ira, "IRA"},
    {MovieCommand::AbrirFichero, "ABRIRFICHERO"},
    {MovieCommand::OnQuit, "ONQUIT"},
    {MovieCommand::OnPedirMasInfo, "ONPEDIRMASINFO"},
    {MovieCommand::OnEnviarReferencias, "ONENVIARREFERENCIAS"},
}};

const QHash<QString, MovieCommand>& byName()
{
    // The hash is built on the first call; a function-local static is initialised only once, even
    // with several threads.
    static const QHash<QString, MovieCommand> names = [] {
        QHash<QString, MovieCommand> map;
        for (const auto& [command, name] : kNames)
            map.insert(QString::fromLatin1(name), command);
        return map;
    }();
    return names;
}

} // namespace

std::optional<MovieCommand> MovieCommandNamed(QStringView name)
{
    // No command name is longer; a longer text is no command.
    if (name.size() > 32)
        return std::nullopt;
    // The table stores capitals, so the name is passed through UpperCaseAZ before the lookup.
    const auto found = byName().constFind(UpperCaseAZ(name.toString()));
    if (found == byName().cend())
        return std::nullopt;
    return *found;
}

QString MovieCommandName(MovieCommand command)
{
    for (const auto& [known, name] : kNames) {
        if (known == command)
            return QString::fromLatin1(name);
    }
    return {};
}
