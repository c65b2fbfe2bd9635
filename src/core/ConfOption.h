#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// The --conf option of the programs without a display: the CONF.INI they
// work by, DAT/CONF.INI beside them when not given. Its folders become the
// program's and the data folder, so that they find the database as the
// program does.
class ConfOption final
{
public:
    static QCommandLineOption option();
    // The file's full path; sets ProgramFolder (the folder above DAT) and
    // DataFolder. Throws CorvanaError when the file does not exist.
    static QString locate(const QCommandLineParser& parser, const QCommandLineOption& option);
};
