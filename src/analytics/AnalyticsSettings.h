#pragma once

#include <QString>

class IniFile;

// What CONF.INI says about the analytics:
// [GENERAL]    Puesto: the stand's name in its events (the host name when
//              missing);
// [PRIVACIDAD] ConservacionEventos: days the events are kept (730 when
//              missing).
struct AnalyticsSettings
{
    static constexpr int kDefaultKeepDays = 730;

    static AnalyticsSettings read(const IniFile& ini);
    // The days to keep events; throws CorvanaError for a value that is not a
    // whole number of days from 1 on, so that a typing error erases nothing.
    static int keepDays(const IniFile& ini);

    QString stand;
};
