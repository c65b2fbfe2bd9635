#pragma once

// A program folder of its own for the menu screen's tests: settings, the
// engine, the current request and the screens' state, reset for each test.

#include "controls/ErrorBox.h"
#include "controls/MessageDialog.h"
#include "core/ConfIni.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "data/CorvanaOrder.h"
#include "engine/LumoraEngine.h"
#include "support/TestPdfViewer.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace menutest {

// %1: the colour of the menu's background; %2: more elements of <menu>.
inline const char* kSettings =
    "<p><general><Version>1</Version><Nombre Completo=\"Verolax\" Corto=\"Verolax\"/></general>"
    "<interfaz><menu><fondo color=\"%1\"/>"
    // Names match without regard to case: the main menu's movie and the
    // movie area are one element.
    "<flash_Menu x=\"12\" y=\"-1\" ancho=\"1000\" alto=\"700\" archivo=\"menu.html\"/>"
    "<Flash_OPCION2 archivo=\"seccion.html\"/>%2"
    "</menu></interfaz></p>";

// A catalogue with references 1 to count.
inline QByteArray catalogue(int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><referencias>";
    for (int n = 1; n <= count; ++n)
        xml += "<ref num=\"" + QByteArray::number(n) + "\"><![CDATA[Referencia " +
               QByteArray::number(n) + "]]></ref>";
    return xml + "</referencias>";
}

class Fixture final
{
public:
    // The program folder lies one step inside the temporary folder, so that
    // tests can put things beside it.
    void setUp(const QString& color = QStringLiteral("$00FF00"), const QString& more = QString())
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        errors.clear();
        ErrorBox::setHook([this](const QString& text) { errors.append(text); });
        ResetScreensState();
        writeFile(program(QStringLiteral("DAT/SETTINGS.XML")),
                  QString::fromLatin1(kSettings).arg(color, more).toUtf8());
        ProgramFolder = program(QString());
        m_engine = std::make_unique<TLumoraEngine>();
        m_engine->setXmlSettings(program(QStringLiteral("DAT/SETTINGS.XML")));
        m_engine->AreaWidth = 1024;
        m_engine->AreaHeight = 768;
        Engine = m_engine.get();
        m_request = std::make_unique<TCorvanaOrder>();
        CurrentRequest = m_request.get();
        m_visit = std::make_unique<Visit>(IniFile(ConfIniPath(ProgramFolder)), ProgramFolder);
    }

    void tearDown()
    {
        m_visit.reset();
        CurrentRequest = nullptr;
        m_request.reset();
        Engine = nullptr;
        m_engine.reset();
        ProgramFolder.clear();
        ResetScreensState();
        ErrorBox::setHook({});
        m_dir.reset();
    }

    QString outside(const QString& name) const { return m_dir->filePath(name); }
    QString program(const QString& name) const
    {
        return m_dir->filePath(QStringLiteral("programa")) + QLatin1Char('/') + name;
    }

    TLumoraEngine* engine() const { return m_engine.get(); }
    // The message dialog a main window would give the menu.
    MessageDialog& dlgMensaje() { return m_dlgMensaje; }
    // The visit a main window would give it.
    Visit& visit() { return *m_visit; }

    QStringList errors;

private:
    MessageDialog m_dlgMensaje;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TLumoraEngine> m_engine;
    std::unique_ptr<TCorvanaOrder> m_request;
    std::unique_ptr<Visit> m_visit;
};

} // namespace menutest
