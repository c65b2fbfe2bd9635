/*
 * Runs the start-up sequence from the settings. Initialize checks the settings version, reads the
 * client names, runs the requirement and Flash checks, installs the fonts, loads the client
 * profile, starts the music when asked, and sizes and centres the container. The requirement
 * checks read and may change the display through a DisplaySettings layer, made from the system on
 * first use unless one was given. A resolution they set is remembered for the centring. A required
 * number that is missing ends in a fatal error box. The destructor removes the fonts added and
 * stops the go timer.
 */
#include "engine/LumoraEngine.h"

#include "controls/MessageBoxes.h"
#include "core/DisplaySettings.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "system/FontRegistry.h"
#include "system/GlimUtilsSystem.h"
#include "system/JukeBox.h"
#include "system/SystemDisplaySettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

namespace {

// Both the font files and the default font name are read from this element.
const QString kFontsPath = QStringLiteral("interfaz/inicializar/Fuentes");

QString missingNumberText(const QString& path, const QString& name)
{
    // The text of the fatal box shown when a required attribute is missing or not a whole number.
    return QStringLiteral(
               "El valor «%1» del elemento «%2» de la configuración falta o no es un número.")
        .arg(name, path);
}

// X reports 24 bits for the true-colour mode that Windows calls 32 bits.
int comparableDepth(int bitsPerPixel)
{
    // For example, 24 becomes 32 and 16 stays 16, so a setting of 32 is met on a system reporting
    // 24.
    return bitsPerPixel == 24 ? 32 : bitsPerPixel;
}

} // namespace

DisplaySettings& TLumoraEngine::display()
{
    // Created on first use and owned through m_systemDisplay. A layer given by setDisplaySettings
    // is only pointed to.
    if (!m_display) {
        m_systemDisplay = std::make_unique<SystemDisplaySettings>();
        m_display = m_systemDisplay.get();
    }
    return *m_display;
}

void TLumoraEngine::FatalError(const QString& text)
{
    MessageBoxes::fatalError(text);
}

void TLumoraEngine::ShowError(const QString& text)
{
    MessageBoxes::showError(text);
}

bool TLumoraEngine::AskOkCancel(const QString& text)
{
    return MessageBoxes::askOkCancel(text);
}

std::optional<int> TLumoraEngine::requiredNumber(const XmlAttributes& params, const QString& path,
                                                 const QString& name)
{
    // On failure the fatal box is shown here and an empty value returned; every caller then
    // returns false.
    const std::optional<int> value = ParseInteger(params.value(name));
    if (!value)
        FatalError(missingNumberText(path, name));
    return value;
}

bool TLumoraEngine::Initialize(QWidget* container)
{
    XmlItem general = m_xml.top().childCreate(QStringLiteral("general"));
    SettingsVersion = general.childCreate(QStringLiteral("Version")).text();
    // An empty version has no first character to check: it is refused too.
    if (SettingsVersion.isEmpty() || SettingsVersion.front().unicode() > u'1') {
        FatalError(QStringLiteral("Versión incorrecta de Orvel"));
        return false;
    }

    const XmlAttributes names = general.childCreate(QStringLiteral("Nombre")).attributes();
    QApplication::setApplicationDisplayName(names.value(QStringLiteral("Completo")));
    ClientShortName = names.value(QStringLiteral("Corto"));
    ClientID = names.value(QStringLiteral("ID"));

    // The result comes only from the two checks, and the Flash check is skipped when the
    // requirements fail. Fonts and the client profile are still loaded either way.
    bool result = CheckRequirements();
    if (result)
        result = CheckFlashPlayer();
    InstallFonts();
    LoadClientProfile();

    // Music starts only when "activar" is "SI" in any letter case. The music folder and its INI
    // file sit under the settings folder.
    if (UpperCaseAZ(ReadSetting(QStringLiteral("general/musica"), QStringLiteral("activar"),
                                QStringLiteral("NO"))) == QLatin1String("SI")) {
        MusicOn = true;
        Jukebox = new TJukeBox(parent());
        Jukebox->setDirectory(m_pathXML + QStringLiteral("MUSICA") + QDir::separator());
        Jukebox->setIniFile(m_pathXML + QStringLiteral("MUSICA/JUKEBOX.INI"));
        Jukebox->setUseRandom(
            UpperCaseAZ(ReadSetting(QStringLiteral("general/musica"), QStringLiteral("aleatorio"),
                                    QStringLiteral("NO"))) == QLatin1String("SI"));
        Jukebox->Start();
    }

    const QString window = QStringLiteral("interfaz/inicializar/ventana");
    // The area defaults to 800 by 600 when the window element does not say.
    AreaWidth = ReadNumber(window, QStringLiteral("ancho"), 800);
    AreaHeight = ReadNumber(window, QStringLiteral("alto"), 600);
    // With no current screen, the first GoTo pushes nothing onto the history.
    m_currentScreen.clear();

    Container = container;
    if (Container) {
        // The system may report the old size for a while after a change.
        const QSize screen = m_resolutionSet.isValid() ? m_resolutionSet : display().screenSize();
        Container->resize(AreaWidth, AreaHeight);
        // For example, a 1024x768 screen and an 800x600 area put the container at (112, 84).
        Container->move((screen.width() - Container->width()) / 2,
                        (screen.height() - Container->height()) / 2);
    }
    return result;
}

bool TLumoraEngine::CheckRequirements()
{
    // The checks run in this order: memory, resolution, colour depth. The first failure returns
    // false and skips the rest.
    const QString computerPath = QStringLiteral("general/requerimientos/ordenador");
    const XmlAttributes computer = FindParams(computerPath).value_or(XmlAttributes());
    const std::optional<int> ram = requiredNumber(computer, computerPath, QStringLiteral("RAM"));
    if (!ram)
        return false;
    // The truncated count has one added, so 536870911 bytes counts as 511 + 1 = 512. A negative
    // RAM setting is treated as 0.
    const quint64 megabytes = TotalMemory() / 1024 / 1024 + 1;
    if (megabytes < static_cast<quint64>(std::max(*ram, 0))) {
        FatalError(QStringLiteral("Memoria insuficiente para esta aplicación"));
        return false;
    }

    const QString screenPath = QStringLiteral("general/requerimientos/pantalla");
    const XmlAttributes screen = FindParams(screenPath).value_or(XmlAttributes());
    const std::optional<int> width = requiredNumber(screen, screenPath, QStringLiteral("ancho"));
    if (!width)
        return false;
    const std::optional<int> height = requiredNumber(screen, screenPath, QStringLiteral("alto"));
    if (!height)
        return false;
    const QSize size = display().screenSize();
    // Either dimension falling short is enough to ask.
    if (size.width() < *width || size.height() < *height) {
        if (!AskOkCancel(QStringLiteral("La resolución de su monitor es inferior a la necesaria. "
                                        "¿Desea modificarla automáticamente?"))) {
            // Declining the change ends the application.
            MessageBoxes::terminateApplication();
            return false;
        }
        if (!display().setResolution(*width, *height)) {
            FatalError(QStringLiteral("No ha sido posible cambiar la resolución del monitor.") +
                       QLatin1Char('\r') +
                       QStringLiteral("Deberá hacerlo manualmente desde el Panel de control, "
                                      "Pantalla y eligiendo la pestaña Configuración"));
            return false;
        }
        // Remembered so that Initialize centres on the new size and not on what the system still
        // reports.
        m_resolutionSet = QSize(*width, *height);
    }

    const std::optional<int> depth =
        requiredNumber(screen, screenPath, QStringLiteral("profundidad"));
    if (!depth)
        return false;
    // The depth check runs against the depth already reached; a check met here returns true
    // without asking.
    if (*depth <= comparableDepth(display().bitsPerPixel()))
        return true;
    if (AskOkCancel(QStringLiteral("La aplicación necesita que su monitor esté configurado para "
                                   "visualizar mayor número de colores. Se procederá a ajustar el "
                                   "monitor"))) {
        // A failed depth change only warns, and start-up goes on.
        if (!display().setColorDepth(*depth))
            ShowError(QStringLiteral("No se ha podido modificar la calidad de los colores. Las "
                                     "imágenes pueden verse con mala calidad"));
        return true;
    }
    MessageBoxes::terminateApplication();
    return false;
}

bool TLumoraEngine::CheckFlashPlayer()
{
    const QString path = QStringLiteral("general/drivers/flash");
    const XmlAttributes flash = FindParams(path).value_or(XmlAttributes());
    // Written "9.0" or "9,0" whatever the computer's locale.
    const std::optional<double> minimum = ParseDecimal(flash.value(QStringLiteral("version")));
    // Only a missing or non-numeric version makes this check fail; an older runtime is only
    // logged.
    if (!minimum) {
        FatalError(missingNumberText(path, QStringLiteral("version")));
        return false;
    }
    // The settings come from the agency, as the movies do: they never run a
    // program. The installer they name is read and left alone.
    const QString installer = flash.value(QStringLiteral("install"));
    if (!installer.isEmpty())
        qCWarning(lcEngine).noquote() << "the settings name a program to install Flash ("
                                      << installer.left(300) << "): no program is run";
    if (!FlashVersionAtLeast(static_cast<float>(*minimum)))
        qCWarning(lcEngine) << "the movie runtime is older than Flash" << *minimum;
    return true;
}

QStringList TLumoraEngine::fontFiles() const
{
    QStringList files;
    // The files are a comma-separated list. Each name is trimmed and looked for under
    // INTERFAZ/INICIALIZAR/fuentes in the settings folder.
    const QString list = ReadSetting(kFontsPath, QStringLiteral("archivos"), QString());
    if (list.isEmpty())
        return files;
    const int count = CountWords(list, u",");
    for (int i = 1; i <= count; ++i) {
        const QString file = m_pathXML + QStringLiteral("INTERFAZ/INICIALIZAR/fuentes/") +
                             GetWord(i, list, u",").trimmed();
        // A name that cannot be found, or that leads out of the folder, is dropped without a
        // message.
        if (const QString found = SettingsFile(file); !found.isEmpty() && QFileInfo(found).isFile())
            files.append(found);
    }
    return files;
}

bool TLumoraEngine::InstallFonts()
{
    for (const QString& file : fontFiles()) {
        // The result of each addition is not checked, so this method always returns true.
        m_fonts->addFont(file);
    }
    // An empty name means the settings choose no default font.
    DefaultFontName = ReadSetting(kFontsPath, QStringLiteral("Defecto"), QString());
    return true;
}

// Every value has a default, so a missing element never stops start-up; the method always returns
// true.
bool TLumoraEngine::LoadClientProfile()
{
    const QString datos = QStringLiteral("general/cliente/datos");
    const QString monitor = QStringLiteral("general/cliente/monitorizar");
    const QString login = QStringLiteral("general/cliente/login");
    auto read = [this](const QString& path, const char* name, const QString& def) {
        return ReadSetting(path, QString::fromLatin1(name), def);
    };
    m_cliente.DatosNombre = read(datos, "nombre", QStringLiteral("Varnick Software"));
    m_cliente.DatosLogo = read(datos, "logo", QStringLiteral("varnick.bmp"));
    m_cliente.DatosWeb = read(datos, "web", QStringLiteral("https://www.corvana.example"));
    m_cliente.MonitorActivo = IsYes(read(monitor, "activo", QStringLiteral("no")));
    // The scope and tracking values are cut to 255 characters; tracking is also upper-cased.
    m_cliente.MonitorAmbito = read(monitor, "ambito", QStringLiteral("uso")).left(255);
    m_cliente.MonitorSeguimiento =
        UpperCaseAZ(read(monitor, "seguimiento", QStringLiteral("email")).left(255));
    // A period that is not a number falls back to the default.
    m_cliente.MonitorPeriodicidad =
        ParseInteger(read(monitor, "periodicidad", QStringLiteral("30"))).value_or(30);
    m_cliente.MonitorDestino =
        read(monitor, "destino", QStringLiteral("monitorizacion@corvana.example"));
    m_cliente.LoginBD = read(login, "bd", QStringLiteral("varnick.vrk"));
    m_cliente.LoginTipo = read(login, "tipo", QStringLiteral("DBF"));
    m_cliente.LoginUbicacion = read(login, "Ubicacion", QStringLiteral("W"));
    // Only an exact upper-case "W" stands for the system's Windows folder; any other value is kept
    // as a path.
    if (m_cliente.LoginUbicacion == QLatin1String("W"))
        m_cliente.LoginUbicacion = WindowsFolder();
    m_cliente.LoginCampoNombre = read(login, "CampoNombre", QStringLiteral("Usuario Ejemplo"));
    m_cliente.LoginCampoCodigo = read(login, "CampoCodigo", QStringLiteral("8604"));
    m_cliente.LoginCampoApodo = read(login, "CampoApodo", QStringLiteral("Ejemplo"));
    m_cliente.LoginCampoClave = read(login, "CampoClave", QStringLiteral("9047"));
    m_cliente.LoginFiltrado = IsYes(read(login, "filtrado", QStringLiteral("no")));
    return true;
}

TLumoraEngine::~TLumoraEngine()
{
    // Only the fonts this run added are removed again.
    m_fonts->removeAll();
    m_goTimer.stop();
    // The jukebox is created only when music is on, so its deletion follows the same flag.
    if (MusicOn)
        delete Jukebox;
}
