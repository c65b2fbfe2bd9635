#pragma once

#include <QByteArray>
#include <QString>

// The physician being registered.
struct TRegistroKMX
{
    QString nombre;
    QString apellido1;
    QString apellido2;
    QString email;
    // Position of the chosen speciality in the sorted speciality list, from 0.
    int nEspecialidad = 0;
    QString especialidad;
    // Position of the chosen province in the sorted province list, from 0.
    int nProvincia = 0;
    QString provincia;
    // The signature as the bytes of one JPEG file; empty when there is none.
    QByteArray firma;
};
