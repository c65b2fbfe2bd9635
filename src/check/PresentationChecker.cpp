/*
 * Checks a presentation folder before it runs and collects each finding as a CheckProblem with a
 * severity, file, line, element, message and the program's reaction. run() clears the list and
 * calls the checks in a fixed order: settings first, then the registration choice lists, the
 * mailed documents, CONF.INI and finally the symbolic links. checkSettings parses DAT/SETTINGS.XML
 * into the shared Settings, which holds the parsed tree and the UTF-8 bytes it came from; every
 * settings lookup and line number goes through it, so every check of the settings' contents runs
 * only after it has parsed. CONF.INI is opened lazily through conf() and shared by checkConsent
 * and checkConfIni. The static helpers hasErrors, format and summary turn a finished list into a
 * verdict and text.
 */
#include "check/PresentationChecker.h"

#include "check/MovieKind.h"
#include "core/ConfIni.h"
#include "core/GlimUtils.h"
#include "core/IdleTimes.h"
#include "core/IniFile.h"
#include "core/KeyboardMode.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/TextCodec.h"
#include "data/ConnectionString.h"
#include "data/ServerTls.h"
#include "privacy/ConsentText.h"
#include "privacy/PrivacySettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <pugixml.hpp>

namespace {

// Relative to the program folder; it is the file named in every finding about the settings'
// contents, while readText prefixes m_folder to open it.
const QString kSettingsFile = QStringLiteral("DAT/SETTINGS.XML");
// The screen names a "siguiente" ID may give, compared after UpperCaseAZ, so the ID's letter case
// does not matter.
const QStringList kScreens = {QStringLiteral("ENTRADA"), QStringLiteral("MENU"),
                              QStringLiteral("ENVIO"),   QStringLiteral("REGISTRO"),
                              QStringLiteral("SALIR"),   QStringLiteral("_ANTERIOR")};
// Background attributes that must be integers when present; checkBackground reports the ones that
// are not.
const QStringList kTransitionNumbers = {
    QStringLiteral("TransicionTiempo"), QStringLiteral("TransicionSuavidad"),
    QStringLiteral("TransicionEstilo"), QStringLiteral("TransicionSubEstilo")};
// The four placement attributes: checkPlacement reports those that are not integers and,
// separately, those that are empty.
const QStringList kPlacement = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("ancho"),
                                QStringLiteral("alto")};

// Takes its argument by value, so the caller's string stays unchanged; backslashes become forward
// slashes so Windows-style names split on '/'.
QString slashed(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// Element and attribute names come from pugixml as UTF-8 and are matched without regard to letter
// case.
bool sameName(const char* a, const QString& b)
{
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The first child of that name, letter case ignored, as the program reads it.
pugi::xml_node childNamed(const pugi::xml_node& node, const QString& name)
{
    // Text and comment nodes are skipped; the wanted name is trimmed, so a path step with stray
    // spaces still matches.
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && sameName(child.name(), name.trimmed()))
            return child;
    // A null node when nothing matches; pugixml's null nodes are false and their own lookups give
    // null nodes, so callers can chain without checks.
    return {};
}

// An attribute's value as the program reads it: trimmed, and empty for an
// absent one or one written as two double quotes.
QString attribute(const pugi::xml_node& node, const QString& name)
{
    // The first attribute whose name matches, letter case ignored, wins; a later one of the same
    // name is never read.
    for (pugi::xml_attribute a : node.attributes()) {
        if (!sameName(a.name(), name))
            continue;
        const QString value = QString::fromUtf8(a.value()).trimmed();
        // For example archivo='""' yields an empty string, exactly as if archivo were absent.
        return value == QLatin1String("\"\"") ? QString() : value;
    }
    return {};
}

} // namespace

// The parsed settings and the UTF-8 buffer they were parsed from; offset_debug() gives byte
// offsets into that same buffer, which line() turns into line numbers.
struct PresentationChecker::Settings
{
    pugi::xml_document document;
    QByteArray utf8;

    // Walks down from the root element, one step per path part, each matched case-insensitively;
    // "interfaz/menu" means the root's interfaz child's menu child, and an empty path yields the
    // root element.
    pugi::xml_node find(const QString& path) const
    {
        pugi::xml_node node = document.document_element();
        for (const QString& step : slashed(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            node = childNamed(node, step);
            if (!node)
                return {};
        }
        return node;
    }

    // The line of an element, or of its nearest ancestor that exists.
    int line(const QString& path) const
    {
        QStringList steps = slashed(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        while (!steps.isEmpty()) {
            const pugi::xml_node node = find(steps.join(QLatin1Char('/')));
            // The line is the number of newline bytes before the node's offset plus one, so a node
            // on the first line gets 1.
            if (node)
                return static_cast<int>(
                           utf8.left(static_cast<qsizetype>(node.offset_debug())).count('\n')) +
                       1;
            steps.removeLast();
        }
        // Reached only when no step of the path exists.
        return 1;
    }

    // Empty when the element is missing, when the attribute is missing, or when it holds the
    // two-quote form.
    QString value(const QString& path, const QString& name) const
    {
        const pugi::xml_node node = find(path);
        return node ? attribute(node, name) : QString();
    }
};

// The folder is normalised to forward slashes and given a trailing slash, so relative names are
// appended directly; for example "C:\kiosk\" becomes "C:/kiosk/".
PresentationChecker::PresentationChecker(QString programFolder)
    : m_folder(QDir::cleanPath(slashed(std::move(programFolder))) + QLatin1Char('/'))
    , m_settings(std::make_unique<Settings>())
{}

PresentationChecker::~PresentationChecker() = default;

// Findings keep the order in which the checks found them.
void PresentationChecker::add(CheckSeverity severity, const QString& file, int line,
                              const QString& element, const QString& what, const QString& action)
{
    m_problems.append({severity, file, line, element, what, action});
}

// folder is the program's own folder ending in '/', name is what the settings wrote. Returns true
// for a readable file even when only its letter case differs; findings always point at the
// settings file, at the given line.
bool PresentationChecker::checkFile(const QString& folder, const QString& name, int line,
                                    const QString& element, const QString& action)
{
    const QString relative = folder + name;
    // The existence checks use the path PathResolver gives back, whose letter case may differ from
    // what was written, as the check below shows.
    const QString resolved = PathResolver::resolve(m_folder + slashed(relative));
    const QFileInfo info(resolved);
    if (!info.isFile()) {
        add(CheckSeverity::Error, kSettingsFile, line, element,
            QStringLiteral("falta el archivo «%1»").arg(relative), action);
        return false;
    }
    if (!info.isReadable()) {
        add(CheckSeverity::Error, kSettingsFile, line, element,
            QStringLiteral("no se puede leer el archivo «%1»").arg(relative), action);
        return false;
    }
    // Only the author's part of the name counts: the folders are the program's.
    const QString written = QDir::cleanPath(slashed(name));
    // Example: the settings write "fondo.bmp" and the resolved path ends in "FONDO.BMP"; the tails
    // differ, so a warning quotes the last nine characters of the resolved path, and the file
    // still counts as found.
    if (!resolved.endsWith(written, Qt::CaseSensitive))
        add(CheckSeverity::Warning, kSettingsFile, line, element,
            QStringLiteral("«%1» solo se encuentra con otras mayúsculas y minúsculas: «%2»")
                .arg(name, resolved.right(written.size())),
            QStringLiteral("el programa lo usará igualmente"));
    return true;
}

void PresentationChecker::checkTextEncoding(const QString& relative, const QByteArray& bytes)
{
    const TextCodec::Decoded decoded = TextCodec::decode(bytes);
    const QString name = decoded.encoding == TextEncoding::Utf8
                             ? QStringLiteral("UTF-8") + (decoded.hasBom ? " con BOM" : "")
                             : QStringLiteral("Windows-1252");
    add(CheckSeverity::Note, relative, 0, {}, QStringLiteral("codificación %1").arg(name), {});
    if (decoded.declaresUtf8 && decoded.encoding == TextEncoding::Windows1252)
        add(CheckSeverity::Warning, relative, 1, {},
            QStringLiteral("declara UTF-8 pero su contenido es Windows-1252"),
            QStringLiteral("se leerá como Windows-1252"));
}

// When the file cannot be opened, adds an Error with the caller's message and returns nothing;
// otherwise reports its encoding and returns the raw bytes for the caller to parse.
std::optional<QByteArray> PresentationChecker::readText(const QString& relative,
                                                        const QString& element, const QString& what,
                                                        const QString& action)
{
    QFile file(PathResolver::resolve(m_folder + relative));
    if (!file.open(QIODevice::ReadOnly)) {
        add(CheckSeverity::Error, relative, 0, element, what, action);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    checkTextEncoding(relative, bytes);
    return bytes;
}

QList<CheckProblem> PresentationChecker::run()
{
    // Clearing first means a second run reports only its own findings.
    m_problems.clear();
    checkSettings();
    checkChoiceLists();
    checkDocuments();
    checkConfIni();
    checkLinks();
    return m_problems;
}

void PresentationChecker::checkSettings()
{
    // A missing or unreadable settings file is one error and ends every check of the settings'
    // contents.
    const std::optional<QByteArray> bytes =
        readText(kSettingsFile, {}, QStringLiteral("no se encuentra o no se puede leer"),
                 QStringLiteral("el programa no puede empezar"));
    if (!bytes)
        return;
    // Decoding to text and re-encoding as UTF-8 lets pugixml always parse UTF-8 whatever the
    // file's encoding; the buffer is kept for line numbers.
    m_settings->utf8 = TextCodec::decode(*bytes).text.toUtf8();
    const pugi::xml_parse_result parsed = m_settings->document.load_buffer(
        m_settings->utf8.constData(), static_cast<std::size_t>(m_settings->utf8.size()),
        pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        // parsed.offset is the byte position of the parse error in the UTF-8 buffer, turned into a
        // line the same way as line() does.
        add(CheckSeverity::Error, kSettingsFile,
            static_cast<int>(m_settings->utf8.left(parsed.offset).count('\n')) + 1, {},
            QStringLiteral("no es un documento XML válido: %1")
                .arg(QString::fromUtf8(parsed.description())),
            QStringLiteral("el programa no puede empezar"));
        return;
    }
    // Every check below needs the parsed document.
    checkGeneral();
    checkIdleTimes();
    // "inicializar" is checked like a screen, though it is not among kScreens as a target.
    for (const QString& screen :
         {QStringLiteral("inicializar"), QStringLiteral("entrada"), QStringLiteral("menu"),
          QStringLiteral("envio"), QStringLiteral("registro")})
        checkScreen(screen);
    checkNumbers(QStringLiteral("interfaz/vademecum/fondo"), {QStringLiteral("color")},
                 QStringLiteral("caja de error; se usará el blanco"));
    checkIntroMedia();
    checkMenuMovies();
    checkMusic();
    checkKeyboard();
    checkConsent();
}

void PresentationChecker::checkKeyboard()
{
    const QString path = QStringLiteral("interfaz/inicializar");
    const QString value = m_settings->value(path, QStringLiteral("TecladoEnPantalla"));
    if (!ParseKeyboardMode(value))
        add(CheckSeverity::Warning, kSettingsFile, m_settings->line(path), path,
            QStringLiteral("«TecladoEnPantalla=\"%1\"» no es SI, NO ni AUTO").arg(value),
            QStringLiteral("se usará AUTO: el teclado en pantalla aparecerá si hay pantalla "
                           "táctil"));
}

void PresentationChecker::checkGeneral()
{
    const Settings& s = *m_settings;
    // The text inside general/Version; empty when the element is missing.
    const QString version =
        QString::fromUtf8(s.find(QStringLiteral("general/Version")).child_value());
    // Only the first character is compared: "1.5" and "0.9" pass, "2.0" or an empty value give an
    // error.
    if (version.isEmpty() || version.front().unicode() > u'1')
        add(CheckSeverity::Error, kSettingsFile, s.line(QStringLiteral("general/Version")),
            QStringLiteral("general/Version"),
            QStringLiteral("versión «%1» del formato no admitida").arg(version),
            QStringLiteral("el programa terminará al empezar"));

    // Each of these attributes must be an integer, and absence counts as an error too.
    const QList<QPair<QString, QStringList>> required = {
        {QStringLiteral("general/requerimientos/ordenador"), {QStringLiteral("RAM")}},
        {QStringLiteral("general/requerimientos/pantalla"),
         {QStringLiteral("ancho"), QStringLiteral("alto"), QStringLiteral("profundidad")}}};
    for (const auto& [path, names] : required)
        for (const QString& name : names)
            if (!ParseInteger(s.value(path, name)))
                add(CheckSeverity::Error, kSettingsFile, s.line(path), path,
                    QStringLiteral("«%1» falta o no es un número").arg(name),
                    QStringLiteral("el programa terminará al empezar"));
    const QString flash = QStringLiteral("general/drivers/flash");
    // The Flash version is read as a decimal, so a value with a fractional part passes.
    if (!ParseDecimal(s.value(flash, QStringLiteral("version"))))
        add(CheckSeverity::Error, kSettingsFile, s.line(flash), flash,
            QStringLiteral("«version» falta o no es un número"),
            QStringLiteral("el programa terminará al empezar"));
    // The settings come from the agency: they never run a program.
    if (const QString installer = s.value(flash, QStringLiteral("install")); !installer.isEmpty())
        add(CheckSeverity::Warning, kSettingsFile, s.line(flash), flash,
            QStringLiteral("«install» nombra un programa para instalar Flash: «%1»")
                .arg(installer.left(200)),
            QStringLiteral("no se ejecutará: la presentación no ejecuta programas"));

    // The window size may be left out; only a present non-integer is reported.
    checkNumbers(QStringLiteral("interfaz/inicializar/ventana"),
                 {QStringLiteral("ancho"), QStringLiteral("alto")},
                 QStringLiteral("caja de error; se usará 800 × 600"));
    const QString fonts = QStringLiteral("interfaz/inicializar/Fuentes");
    // A comma-separated list; each name is trimmed, empty pieces are dropped, and each is looked
    // for in the fonts folder.
    for (const QString& font :
         s.value(fonts, QStringLiteral("archivos")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        checkFile(QStringLiteral("DAT/interfaz/inicializar/fuentes/"), font.trimmed(),
                  s.line(fonts), fonts, QStringLiteral("se usará el tipo de letra del sistema"));
}

void PresentationChecker::checkIdleTimes()
{
    const QString path = QStringLiteral("interfaz/inicializar");
    // Pairs a settings attribute with its lowest allowed value and the value used when it is
    // unusable.
    struct Time
    {
        QString name;
        int minimum;
        int fallback;
    };
    for (const Time& time :
         {Time{QStringLiteral("Inactividad"), IdleTimes::kMinIdle, IdleTimes::kDefaultIdle},
          Time{QStringLiteral("AvisoInactividad"), IdleTimes::kMinWarning,
               IdleTimes::kDefaultWarning}}) {
        const QString value = m_settings->value(path, time.name);
        // An absent or empty time silently takes the default.
        if (value.isEmpty())
            continue;
        const std::optional<int> seconds = ParseInteger(value);
        const QString action = QStringLiteral("se usarán %1 segundos").arg(time.fallback);
        // A non-number is an Error, a number outside the range a Warning, both with the same
        // fallback; for example Inactividad="abc" is an error, while a number below kMinIdle is a
        // warning.
        if (!seconds)
            add(CheckSeverity::Error, kSettingsFile, m_settings->line(path), path,
                QStringLiteral("«%1=\"%2\"» no es un número").arg(time.name, value),
                QStringLiteral("caja de error; ") + action);
        else if (*seconds < time.minimum || *seconds > IdleTimes::kMaxSeconds)
            add(CheckSeverity::Warning, kSettingsFile, m_settings->line(path), path,
                QStringLiteral("«%1=\"%2\"» no está entre %3 y %4 segundos")
                    .arg(time.name, value)
                    .arg(time.minimum)
                    .arg(IdleTimes::kMaxSeconds),
                action);
    }
}

void PresentationChecker::checkNumbers(const QString& path, const QStringList& names,
                                       const QString& action)
{
    // Empty values are skipped, so only present non-integers are reported.
    for (const QString& name : names) {
        const QString value = m_settings->value(path, name);
        if (!value.isEmpty() && !ParseInteger(value))
            add(CheckSeverity::Error, kSettingsFile, m_settings->line(path), path,
                QStringLiteral("«%1=\"%2\"» no es un número").arg(name, value), action);
    }
}

void PresentationChecker::checkPlacement(const QString& path, const QString& action)
{
    checkNumbers(path, kPlacement, QStringLiteral("caja de error; se usará ") + action);
    // After the numeric check, empty attributes are gathered; the message tells a missing element
    // from an element missing only some attributes.
    QStringList missing;
    for (const QString& name : kPlacement)
        if (m_settings->value(path, name).isEmpty())
            missing.append(name);
    if (missing.isEmpty())
        return;
    add(CheckSeverity::Warning, kSettingsFile, m_settings->line(path), path,
        m_settings->find(path) ? QStringLiteral("faltan %1").arg(missing.join(QStringLiteral(", ")))
                               : QStringLiteral("falta el elemento"),
        QStringLiteral("se usará ") + action);
}

void PresentationChecker::checkScreen(const QString& screen)
{
    const QString base = QStringLiteral("interfaz/") + screen;
    const QString folder = QStringLiteral("DAT/interfaz/") + screen + QLatin1Char('/');
    // A missing screen is only a warning and its checks go on; every lookup beneath it is then
    // empty, so those checks report what is absent.
    if (!m_settings->find(base)) {
        add(CheckSeverity::Warning, kSettingsFile, m_settings->line(base), base,
            QStringLiteral("falta el elemento"),
            QStringLiteral("la pantalla se mostrará con sus valores por defecto"));
    }
    checkBackground(base + QStringLiteral("/fondo"), folder);

    const QString next = base + QStringLiteral("/siguiente");
    const QString id = m_settings->value(next, QStringLiteral("ID"));
    // Only inicializar and entrada must name the next screen; any other screen may leave it empty,
    // but a given ID must be one of kScreens.
    if (id.isEmpty() &&
        (screen == QLatin1String("inicializar") || screen == QLatin1String("entrada")))
        add(CheckSeverity::Error, kSettingsFile, m_settings->line(next), next,
            QStringLiteral("no indica la pantalla siguiente"),
            QStringLiteral("la presentación se quedará en esta pantalla"));
    else if (!id.isEmpty() && !kScreens.contains(UpperCaseAZ(id)))
        add(CheckSeverity::Error, kSettingsFile, m_settings->line(next), next,
            QStringLiteral("«%1» no es el nombre de una pantalla").arg(id),
            QStringLiteral("la presentación se quedará en esta pantalla"));

    if (screen == QLatin1String("entrada")) {
        checkButton(base + QStringLiteral("/boton_saltar"), folder);
    } else if (screen == QLatin1String("menu")) {
        checkPlacement(base + QStringLiteral("/flash_Menu"), QStringLiteral("toda la pantalla"));
    } else if (screen == QLatin1String("envio")) {
        checkButton(base + QStringLiteral("/boton_Menu"), folder);
        checkButton(base + QStringLiteral("/boton_Enviar"), folder);
        const QString list = base + QStringLiteral("/lista_Pedido");
        checkPlacement(list, QStringLiteral("la posición de la muestra"));
        checkNumbers(
            list, {QStringLiteral("color"), QStringLiteral("colorTexto"), QStringLiteral("banda")},
            QStringLiteral("caja de error; se usará el blanco"));
    } else if (screen == QLatin1String("registro")) {
        checkButton(base + QStringLiteral("/boton_Guardar"), folder);
        checkButton(base + QStringLiteral("/boton_Menu"), folder);
        // The registration form's fields, each needing a placement.
        for (const char* field : {"EDIT_NOMBRE", "EDIT_APELLIDO1", "EDIT_APELLIDO2", "EDIT_EMAIL",
                                  "CMB_ESPECIALIDAD", "CMB_PROVINCIA"})
            checkPlacement(base + QLatin1Char('/') + QLatin1String(field),
                           QStringLiteral("la posición de la muestra"));
    }
}

void PresentationChecker::checkBackground(const QString& path, const QString& folder)
{
    // Computed once; for a missing background element it is the line of the nearest existing
    // ancestor.
    const int line = m_settings->line(path);
    checkNumbers(path, {QStringLiteral("color")},
                 QStringLiteral("caja de error; se usará el blanco"));
    checkNumbers(path, kTransitionNumbers,
                 QStringLiteral("caja de error; se usará el valor por defecto"));
    const QString word = UpperCaseAZ(m_settings->value(path, QStringLiteral("transicion")));
    if (!IsTransitionWord(word))
        add(CheckSeverity::Warning, kSettingsFile, line, path,
            QStringLiteral("transición desconocida «%1»").arg(word),
            QStringLiteral("la pantalla aparecerá sin efecto, como con «NO»"));
    const QString bitmap = m_settings->value(path, QStringLiteral("bitmap"));
    if (!bitmap.isEmpty())
        checkFile(folder, bitmap, line, path, QStringLiteral("la pantalla quedará sin imagen"));
    const QString mask = m_settings->value(path, QStringLiteral("MascaraBitmap"));
    // The mask file is checked only for the MASCARA transition, whatever MascaraBitmap holds
    // otherwise.
    if (word == QLatin1String("MASCARA"))
        checkFile(folder, mask, line, path,
                  QStringLiteral("se usará un fundido en lugar de la máscara"));
    // An empty tipo is accepted; any other value besides MOSAICO and CENTRADO is warned about.
    const QString mode = UpperCaseAZ(m_settings->value(path, QStringLiteral("tipo")));
    if (!mode.isEmpty() && mode != QLatin1String("MOSAICO") && mode != QLatin1String("CENTRADO"))
        add(CheckSeverity::Warning, kSettingsFile, line, path,
            QStringLiteral("«tipo=\"%1\"» no es MOSAICO ni CENTRADO").arg(mode),
            QStringLiteral("la imagen se ajustará a la pantalla"));
}

void PresentationChecker::checkButton(const QString& path, const QString& folder)
{
    const pugi::xml_node node = m_settings->find(path);
    const int line = m_settings->line(path);
    // A missing button or one without attributes gets a single warning and no further checks.
    if (!node || node.attributes().empty()) {
        add(CheckSeverity::Warning, kSettingsFile, line, path,
            QStringLiteral("falta el elemento del botón o no tiene atributos"),
            QStringLiteral("el botón no se mostrará"));
        return;
    }
    checkPlacement(path, QStringLiteral("la posición de la muestra"));
    checkNumbers(path,
                 {QStringLiteral("Tamano"), QStringLiteral("ColorNormal"),
                  QStringLiteral("ColorRoll"), QStringLiteral("MargenIzquierdoTexto"),
                  QStringLiteral("MargenDerechoTexto")},
                 QStringLiteral("caja de error; se usará el valor del botón"));
    // Each picture attribute that is given must name an existing file in the screen's folder.
    for (const char* picture :
         {"BitmapNormal", "BitmapRoll", "BitmapPresionado", "BitmapDeshabilitado"}) {
        const QString name = m_settings->value(path, QLatin1String(picture));
        if (!name.isEmpty())
            checkFile(folder, name, line, path,
                      QStringLiteral("el botón se mostrará sin esa imagen"));
    }
}

void PresentationChecker::checkIntroMedia()
{
    const QString path = QStringLiteral("interfaz/entrada/media");
    const int line = m_settings->line(path);
    // The placement is checked whatever the media kind, even when the media element is absent.
    checkPlacement(path, QStringLiteral("toda la pantalla"));
    const QString kind = UpperCaseAZ(m_settings->value(path, QStringLiteral("tipo")));
    const QString file = m_settings->value(path, QStringLiteral("archivo"));
    const QString folder = QStringLiteral("DAT/interfaz/entrada/");
    // A Flash-kind intro needs the file to exist before its kind is judged; its audio is looked
    // for in the media subfolder.
    if (kind == QLatin1String("FLASH")) {
        if (!checkFile(folder, file, line, path, QStringLiteral("la entrada no mostrará nada")))
            return;
        // MovieKindIsSupported accepts html and htm, and swf only when FlashRuntime reports Ruffle
        // installed.
        if (!MovieKindIsSupported(file))
            add(CheckSeverity::Error, kSettingsFile, line, path,
                QStringLiteral("el reproductor no puede mostrar películas de tipo «%1»")
                    .arg(QFileInfo(file).suffix()),
                QStringLiteral("la entrada no mostrará nada"));
        const QString audio = m_settings->value(path, QStringLiteral("audio"));
        if (!audio.isEmpty())
            checkFile(folder + QStringLiteral("media/"), audio, line, path,
                      QStringLiteral("la película sonará sin música"));
    } else if (kind.isEmpty() || kind == QLatin1String("VIDEO")) {
        // An empty tipo is treated as video.
        if (!checkFile(folder, file, line, path,
                       QStringLiteral("la entrada mostrará solo el fondo y el botón de saltar")))
            return;
        // The probe is optional and gets the full resolved path; a non-empty answer is the reason
        // playback fails. Without a probe only the file's existence is checked.
        if (m_probe) {
            const QString why = m_probe(PathResolver::resolve(m_folder + folder + file));
            if (!why.isEmpty())
                add(CheckSeverity::Error, kSettingsFile, line, path,
                    QStringLiteral("el vídeo «%1» no se puede reproducir: %2").arg(file, why),
                    QStringLiteral("caja de error y paso a la pantalla siguiente"));
        }
    } else {
        add(CheckSeverity::Warning, kSettingsFile, line, path,
            QStringLiteral("«tipo=\"%1\"» no es VIDEO ni FLASH").arg(kind),
            QStringLiteral("la entrada mostrará solo el fondo y el botón de saltar"));
    }
}

void PresentationChecker::checkMenuMovies()
{
    // Without interfaz/menu the node is null, children() is empty and the loop does nothing.
    const pugi::xml_node menu = m_settings->find(QStringLiteral("interfaz/menu"));
    QStringList seen;
    for (pugi::xml_node child : menu.children()) {
        const QString name = QString::fromUtf8(child.name());
        if (child.type() != pugi::node_element ||
            !name.startsWith(QLatin1String("flash_"), Qt::CaseInsensitive))
            continue;
        // mid(6) drops the "flash_" prefix; for example flash_A names section "A", whose files lie
        // in DAT/Interfaz/A/.
        const QString section = name.mid(6);
        // Only the first of elements whose names differ by letter case is read.
        if (seen.contains(section, Qt::CaseInsensitive)) {
            // The line is taken from this element's own offset, because line(path) would find the
            // earlier element of the same name.
            add(CheckSeverity::Warning, kSettingsFile,
                static_cast<int>(m_settings->utf8.left(static_cast<qsizetype>(child.offset_debug()))
                                     .count('\n')) +
                    1,
                QStringLiteral("interfaz/menu/") + name,
                QStringLiteral("repite un elemento anterior (los nombres no distinguen "
                               "mayúsculas)"),
                QStringLiteral("se ignorará"));
            continue;
        }
        seen.append(section);
        const QString path = QStringLiteral("interfaz/menu/") + name;
        const QString file = attribute(child, QStringLiteral("archivo"));
        // An element with no archivo is skipped whole, catalogue included.
        if (file.isEmpty())
            continue;
        const int line = m_settings->line(path);
        // The kind is judged only once the file was found.
        if (checkFile(QStringLiteral("DAT/Interfaz/") + section + QLatin1Char('/'), file, line,
                      path, QStringLiteral("esa sección no mostrará su película")) &&
            !MovieKindIsSupported(file))
            add(CheckSeverity::Error, kSettingsFile, line, path,
                QStringLiteral("el reproductor no puede mostrar películas de tipo «%1»")
                    .arg(QFileInfo(file).suffix()),
                QStringLiteral("esa sección no mostrará su película"));
        // The MENU section is the menu itself and has no catalogue.
        if (section.compare(QLatin1String("MENU"), Qt::CaseInsensitive) != 0)
            checkCatalogue(section);
    }
}

void PresentationChecker::checkCatalogue(const QString& section)
{
    // Each section's catalogue lies at DAT/Interfaz/<section>/XML/REFERENCIAS.XML.
    const QString relative =
        QStringLiteral("DAT/Interfaz/") + section + QStringLiteral("/XML/REFERENCIAS.XML");
    const std::optional<QByteArray> bytes =
        readText(relative, section, QStringLiteral("falta el catálogo"),
                 QStringLiteral("caja de error al entrar en la sección; no habrá referencias"));
    if (!bytes)
        return;
    // Parsed in a local document, only to report XML errors; the PDF folder check below runs
    // whether or not the parse succeeded.
    const QByteArray utf8 = TextCodec::decode(*bytes).text.toUtf8();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                             pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        add(CheckSeverity::Error, relative,
            static_cast<int>(utf8.left(parsed.offset).count('\n')) + 1, section,
            QStringLiteral("no es un documento XML válido: %1")
                .arg(QString::fromUtf8(parsed.description())),
            QStringLiteral("caja de error al entrar en la sección; no habrá referencias"));
    if (!PathResolver::exists(m_folder + QStringLiteral("DAT/Interfaz/") + section +
                              QStringLiteral("/PDF")))
        add(CheckSeverity::Warning, QStringLiteral("DAT/Interfaz/") + section, 0, section,
            QStringLiteral("falta la carpeta PDF de los documentos de la sección"),
            QStringLiteral("los documentos que pida la película no se abrirán"));
}

void PresentationChecker::checkLinks()
{
    // Empty when the folder does not exist, and then there is nothing to walk.
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    if (root.isEmpty())
        return;
    // Links are listed, never followed: each one is looked at where it lies.
    QDirIterator it(m_folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo link(it.next());
        if (!link.isSymLink())
            continue;
        // Broken links have an empty canonical path and are skipped; the slash in the prefix test
        // means a target in a sibling folder such as /kx, with the root at /k, is still reported.
        const QString target = link.canonicalFilePath();
        if (target.isEmpty() || target.startsWith(root + QLatin1Char('/')))
            continue;
        const QString relative = QDir(m_folder).relativeFilePath(link.filePath());
        add(CheckSeverity::Warning, relative, 0, {},
            (link.isDir() ? QStringLiteral("enlace a una carpeta fuera de la presentación: «%1»")
                          : QStringLiteral("enlace a un archivo fuera de la presentación: «%1»"))
                .arg(target),
            QStringLiteral(
                "las películas y sus comandos no leerán ni abrirán nada a través de él"));
    }
}

void PresentationChecker::checkChoiceLists()
{
    // Only whether each list can be read, and its encoding, is checked.
    for (const QString& list :
         {QStringLiteral("DAT/ESPECIALIDADES.TXT"), QStringLiteral("DAT/PROVINCIAS.TXT")}) {
        readText(list, {}, QStringLiteral("falta la lista"),
                 QStringLiteral("la lista del registro quedará vacía"));
    }
}

void PresentationChecker::checkMusic()
{
    const QString path = QStringLiteral("general/musica");
    // Music is checked only when activar is SI.
    if (UpperCaseAZ(m_settings->value(path, QStringLiteral("activar"))) != QLatin1String("SI"))
        return;
    const QString list = QStringLiteral("DAT/MUSICA/JUKEBOX.INI");
    if (!checkFile(QStringLiteral("DAT/MUSICA/"), QStringLiteral("JUKEBOX.INI"),
                   m_settings->line(path), path, QStringLiteral("no sonará música")))
        return;
    const IniFile ini(m_folder + list);
    for (const QString& song : ini.readSection(QStringLiteral("ARCHIVOS")))
        checkFile(QStringLiteral("DAT/MUSICA/"), song, 0, list,
                  QStringLiteral("se saltará esa canción"));
}

void PresentationChecker::checkDocuments()
{
    // The two documents that the dispatcher attaches to the physician's mail.
    for (const QString& pdf :
         {QStringLiteral("DAT/fichaVerolax.PDF"), QStringLiteral("DAT/monoVerolax.pdf")}) {
        // Their absence is an error only for sending requests, not for starting.
        if (!PathResolver::fileExists(m_folder + pdf))
            add(CheckSeverity::Error, pdf, 0, QStringLiteral("envío de pedidos"),
                QStringLiteral("falta el documento que se adjunta al correo del médico"),
                QStringLiteral("el envío de esos pedidos fallará"));
    }
}

// Constructed on first use and kept, so checkConsent and checkConfIni read the same parsed file.
const IniFile& PresentationChecker::conf()
{
    if (!m_conf)
        m_conf.emplace(ConfIniPath(m_folder));
    return *m_conf;
}

void PresentationChecker::checkConfIni()
{
    const QString conf = QStringLiteral("DAT/CONF.INI");
    // readText reports an unreadable file and its encoding; without the file, the database and
    // mail checks are skipped.
    if (!readText(conf, {}, QStringLiteral("no se encuentra"),
                  QStringLiteral("no habrá base de datos ni correo")))
        return;
    const IniFile& ini = this->conf();
    // The CONEXION section's values are joined and stripped of line breaks before parsing, so a
    // connection string spread over several lines parses as one, provided each line ends with ';'.
    const ConnectionString parts(
        RemoveChars(ini.readSectionValues(QStringLiteral("CONEXION")).join(QString()), u"\r\n"));
    const QString provider = parts.value(QStringLiteral("Provider")).trimmed();
    const QString noDatabase =
        QStringLiteral("el programa seguirá sin base de datos: no se guardarán registros");
    // The provider decides the branch: empty, an Access provider, SQLite, PostgreSQL, or anything
    // else, which is invalid.
    if (provider.isEmpty()) {
        add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"),
            QStringLiteral("no indica «Provider» (¿falta el «;» final de una línea?)"), noDatabase);
    } else if (provider.startsWith(QLatin1String("Microsoft."), Qt::CaseInsensitive)) {
        add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"),
            QStringLiteral("el proveedor «%1» es de Access, que no se puede abrir").arg(provider),
            noDatabase + QStringLiteral("; escriba «Provider=SQLite;»"));
    } else if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"),
                QStringLiteral("falta el controlador de SQLite"), noDatabase);
        const QString source = parts.value(QStringLiteral("Data Source")).trimmed();
        // The Data Source is looked for as written, not joined to the program folder; a missing
        // one is only a warning.
        if (source.isEmpty() || !PathResolver::fileExists(source))
            add(CheckSeverity::Warning, conf, 0, QStringLiteral("CONEXION"),
                QStringLiteral("el archivo de «Data Source» no existe aquí"),
                QStringLiteral("se usará KMX/ORDERS.DB de la carpeta del programa, o se "
                               "preguntará, y se anotará en CONF.INI"));
    } else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"),
                QStringLiteral("falta el controlador de PostgreSQL"), noDatabase);
        // ServerTls reads the TLS options from the same connection string; a non-empty refusal
        // means the connection would not be opened.
        const ServerTls tls(parts);
        if (!tls.refusal().isEmpty())
            add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"), tls.refusal(),
                noDatabase);
        warnClearByChoice(parts, QStringLiteral("CONEXION"));
    } else {
        add(CheckSeverity::Error, conf, 0, QStringLiteral("CONEXION"),
            QStringLiteral("el proveedor «%1» no es válido").arg(provider), noDatabase);
    }

    checkOperatorCode();
    // A forwarding kiosk sends no mail: the server does. One whose [SERVIDOR]
    // cannot serve keeps and mails its requests itself.
    if (checkServer())
        return;
    const QString mail = QStringLiteral("MAIL");
    if (ini.readString(mail, QStringLiteral("HOST")).trimmed().isEmpty())
        add(CheckSeverity::Error, conf, 0, mail, QStringLiteral("falta HOST"),
            QStringLiteral("el envío de pedidos fallará"));
    // Four addresses whose emptiness is only a warning, since a default address is used.
    const QList<QPair<QString, QString>> addresses = {
        {mail, QStringLiteral("HostEMail")},
        {mail, QStringLiteral("InfoEMail")},
        {mail, QStringLiteral("CCEMail")},
        {QStringLiteral("GENERAL"), QStringLiteral("DelegadoEMail")}};
    for (const auto& [section, key] : addresses)
        if (ini.readString(section, key).trimmed().isEmpty())
            add(CheckSeverity::Warning, conf, 0, section,
                QStringLiteral("«%1» está vacío").arg(key),
                QStringLiteral("se usará la dirección por defecto"));
}

void PresentationChecker::checkConsent()
{
    const QString path = ConsentText::kElement;
    // The line of the consent element or its nearest existing ancestor, shared by all consent
    // findings.
    const int line = m_settings->line(path);
    const QString file = m_settings->value(path, QStringLiteral("archivo"));
    if (file.isEmpty()) {
        add(CheckSeverity::Warning, kSettingsFile, line, path,
            QStringLiteral("no hay texto de consentimiento («archivo»)"),
            QStringLiteral("el registro no pedirá al médico que acepte el tratamiento de sus "
                           "datos ni lo anotará"));
    } else {
        const QString folder = QStringLiteral("DAT/interfaz/registro/");
        const QString noRegistration =
            QStringLiteral("el registro lo mostrará ilegible y nadie podrá registrarse");
        if (checkFile(folder, file, line, path, noRegistration)) {
            // The size is checked before reading; an oversized file is an error and is not read, a
            // smaller one is read for its encoding note.
            if (QFileInfo(PathResolver::resolve(m_folder + folder + file)).size() >
                ConsentText::kMaxBytes)
                add(CheckSeverity::Error, kSettingsFile, line, path,
                    QStringLiteral("«%1» pasa de %2 KiB")
                        .arg(file)
                        .arg(ConsentText::kMaxBytes / 1024),
                    noRegistration);
            else
                readText(folder + file, path, {}, {});
        }
        if (m_settings->value(path, QStringLiteral("version")).isEmpty())
            add(CheckSeverity::Warning, kSettingsFile, line, path,
                QStringLiteral("falta «version»"),
                QStringLiteral("las aceptaciones se anotarán sin versión; un texto cambiado se "
                               "pedirá aceptar de nuevo igualmente"));
        if (m_settings->value(path, QStringLiteral("texto")).isEmpty())
            add(CheckSeverity::Warning, kSettingsFile, line, path,
                QStringLiteral("falta «texto», lo que dice la casilla de aceptación"),
                QStringLiteral("dirá «%1»").arg(ConsentText::kDefaultAcceptWording));
        const QString base = QStringLiteral("interfaz/registro/");
        checkPlacement(base + QStringLiteral("TEXTO_CONSENTIMIENTO"),
                       QStringLiteral("la posición de la muestra"));
        checkPlacement(base + QStringLiteral("CHK_CONSENTIMIENTO"),
                       QStringLiteral("la posición de la muestra"));
        // The communications checkbox needs a placement only when its wording is given.
        if (!m_settings->value(ConsentText::kCommunicationsElement, QStringLiteral("texto"))
                 .isEmpty())
            checkPlacement(base + QStringLiteral("CHK_COMUNICACIONES"),
                           QStringLiteral("la posición de la muestra"));
    }

    const QString conf = QStringLiteral("DAT/CONF.INI");
    // The privacy values live in CONF.INI; without that file, its absence is reported by
    // checkConfIni.
    if (!PathResolver::fileExists(m_folder + conf))
        return;
    const PrivacySettings privacy = PrivacySettings::read(this->conf());
    const QString general = QStringLiteral("GENERAL");
    if (privacy.responsable.isEmpty())
        add(CheckSeverity::Warning, conf, 0, general, QStringLiteral("«Responsable» está vacío"),
            QStringLiteral("el correo al médico no nombrará a quien trata sus datos"));
    if (privacy.privacidadEMail.isEmpty())
        add(CheckSeverity::Warning, conf, 0, general,
            QStringLiteral("«PrivacidadEMail» está vacío"),
            QStringLiteral("el correo al médico dará la dirección del delegado para ejercer sus "
                           "derechos y darse de baja"));
    if (!privacy.badConservacion.isEmpty())
        add(CheckSeverity::Warning, conf, 0, QStringLiteral("PRIVACIDAD"),
            QStringLiteral("«Conservacion=%1» no es un número de días")
                .arg(privacy.badConservacion),
            QStringLiteral("se conservarán %1 días").arg(PrivacySettings::kDefaultRetentionDays));
}

// Stops at the first Error; warnings and notes alone give false.
bool PresentationChecker::hasErrors(const QList<CheckProblem>& problems)
{
    for (const CheckProblem& problem : problems)
        if (problem.severity == CheckSeverity::Error)
            return true;
    return false;
}

QString PresentationChecker::format(const CheckProblem& problem)
{
    QString text = problem.file;
    if (problem.line > 0)
        text += QLatin1Char(':') + QString::number(problem.line);
    text += QStringLiteral(": ");
    if (!problem.element.isEmpty())
        text += problem.element + QStringLiteral(": ");
    switch (problem.severity) {
    case CheckSeverity::Error:
        text += QStringLiteral("error: ");
        break;
    case CheckSeverity::Warning:
        text += QStringLiteral("aviso: ");
        break;
    case CheckSeverity::Note:
        text += QStringLiteral("nota: ");
        break;
    }
    text += problem.what;
    if (!problem.action.isEmpty())
        text += QStringLiteral(" → ") + problem.action;
    return text;
}

QString PresentationChecker::summary(const QList<CheckProblem>& problems)
{
    // Notes are counted in neither total; the verdict depends on errors alone.
    int errors = 0;
    int warnings = 0;
    for (const CheckProblem& problem : problems) {
        errors += problem.severity == CheckSeverity::Error ? 1 : 0;
        warnings += problem.severity == CheckSeverity::Warning ? 1 : 0;
    }
    return QStringLiteral("%1 errores, %2 avisos: %3")
        .arg(errors)
        .arg(warnings)
        .arg(errors == 0 ? QStringLiteral("la presentación funcionará")
                         : QStringLiteral("algo fallará"));
}
