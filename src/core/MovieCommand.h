#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The commands a movie may send (its FSCommands), each known by one name in
// any letter case. The names are matched here and nowhere else.
enum class MovieCommand
{
    // The engine's link commands.
    Pantalla,
    VerArchivo,
    MailTo,
    // The menu's own.
    CancelarRegistro,
    OnControles,
    Ira,
    AbrirFichero,
    OnQuit,
    OnPedirMasInfo,
    OnEnviarReferencias,
};

// The command a name stands for (letters a to z compared in capitals), or
// nothing for a name no command has.
std::optional<MovieCommand> MovieCommandNamed(QStringView name);
// The command's name in capitals, as the log writes it.
QString MovieCommandName(MovieCommand command);
