#pragma once

#include <QString>

// The client profile, filled once from the settings at start and then held.
struct TOrvelCliente
{
    QString DatosNombre;
    QString DatosLogo;
    QString DatosWeb;
    bool MonitorActivo = false;
    QString MonitorAmbito;
    QString MonitorSeguimiento;
    qint32 MonitorPeriodicidad = 0;
    QString MonitorDestino;
    QString LoginBD;
    QString LoginTipo;
    QString LoginUbicacion;
    QString LoginCampoNombre;
    QString LoginCampoCodigo;
    QString LoginCampoApodo;
    QString LoginCampoClave;
    bool LoginFiltrado = false;
};
