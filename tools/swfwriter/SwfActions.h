#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// ActionScript 1 byte code for a frame script or a button handler. Texts are
// written as the player of the movie's version reads them: Windows-1252 up to
// version 5, UTF-8 from version 6.
class SwfActions final
{
public:
    explicit SwfActions(int version);

    // getURL(url, target) with constant texts: fscommand("C", "A") is
    // getURL("FSCommand:C", "A").
    SwfActions& getUrl(const QString& url, const QString& target);
    // The same through the stack (ActionGetURL2), as compiled for texts
    // that are not constants; loadVariables asks for variables instead.
    SwfActions& getUrl2(const QString& url, const QString& target, bool loadVariables = false);
    // getURL(url, variable) with the variable's value as the target:
    // fscommand("C", variable) is getUrlOfVariable("FSCommand:C", variable).
    SwfActions& getUrlOfVariable(const QString& url, const QString& variable);
    // object.method(args...) with texts, through the stack (SWF 5 and later),
    // as compiled for ExternalInterface.call("f", "a"); the result is dropped.
    // The object is a dotted path from a variable: "flash.external.ExternalInterface".
    SwfActions& callMethod(const QString& object, const QString& method, const QStringList& args);
    SwfActions& push(const QString& text);
    SwfActions& stop();
    SwfActions& play();

    // The records followed by the end of actions.
    QByteArray bytes() const;

private:
    QByteArray text(const QString& value) const;
    void record(quint8 code, const QByteArray& payload);

    int m_version;
    QByteArray m_code;
};
