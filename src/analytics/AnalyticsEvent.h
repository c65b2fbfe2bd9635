#pragma once

#include <QString>

// One moment of a visit as stored in the table Eventos. It names no physician:
// a visit is known only by a random id.
struct AnalyticsEvent
{
    QString id;             // a random UUID of its own, so a copy is never counted twice
    QString visitId;        // the visit's random UUID
    QString stand;          // [GENERAL] Puesto
    QString when;           // local time of the stand, "yyyy-MM-dd HH:mm:ss"
    QString kind;           // "inicio", "pantalla", "pelicula", "orden", "pedido", "fin"
    QString name;           // the screen, the command, the reason of the end
    QString detail;         // a command's argument (cut), the number of orders
    QString file;           // the movie's file, for content
    QString sha256;         // filled off the screen thread when a file is named
    qint64 durationMs = -1; // a view's time; -1 when none
};
