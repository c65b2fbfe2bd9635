#pragma once

#include "data/RegistroKMX.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A physician the user picker found on the server: his key there and the
// texts of the picker's columns (UserPickerModel::Fields, in order).
struct ServerPhysician
{
    int serverId = -1;
    QStringList texts;
    QString email() const;
};

// A physician picked from the server, read whole: what the registration
// screen shows, and his identity, which the kiosk keeps when it stores him.
struct ServerPick
{
    TRegistroKMX physician;
    QString idGlobal;
};

Q_DECLARE_METATYPE(ServerPhysician)
Q_DECLARE_METATYPE(ServerPick)
