#pragma once

#include <QString>

class IniFile;

// What DAT\CONF.INI says about the physicians' data:
// [GENERAL]    Responsable: who holds the data (the controller);
//              PrivacidadEMail: where a physician exercises his rights;
//              Kiosco: this kiosk's name in the consent records (the host
//              name when missing);
// [PRIVACIDAD] Conservacion: days a physician's data are kept after his last
//              registration (730 when missing or not a positive number).
struct PrivacySettings
{
    static constexpr int kDefaultRetentionDays = 730;

    // Reads the file afresh; a missing file gives every default.
    static PrivacySettings read(const QString& iniFileName);
    static PrivacySettings read(const IniFile& ini);

    QString responsable;
    QString privacidadEMail;
    QString kiosco;
    int conservacionDias = kDefaultRetentionDays;
    // The Conservacion value as written when it is not a positive number.
    QString badConservacion;
};
