// Writes the sample presentation's PDF documents: the monograph and the data
// sheet that the mails attach, the documents of the main menu (the monograph
// and one per reference number) and those of each menu section. Run at build
// time: make-documents <source DAT folder> <output DAT folder>.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>

namespace {

// A menu section: the folder under interfaz/ whose references file is read, and the heading its
// references get in the gathered PDFs.
struct Section
{
    QString folder;
    QString title;
};

// The order of this list sets the order of the section headings inside each reference PDF.
const QList<Section> kSections{
    {QStringLiteral("opcion1"), QStringLiteral("Mecanismo de acción")},
    {QStringLiteral("opcion2"), QStringLiteral("Eficacia clínica")},
    {QStringLiteral("opcion3"), QStringLiteral("Seguridad y posología")}};

// Set as each document's default style sheet before its HTML, so page() only needs class names
// such as cabecera, lab, nota and cita.
const char* kStyle = R"(
body { font-family: 'Liberation Sans'; font-size: 10.5pt; color: #24324a; }
h1 { font-size: 20pt; color: #1a2b4c; margin: 0 0 4pt 0; }
h2 { font-size: 13pt; color: #1b9aaa; margin: 14pt 0 4pt 0; }
p { margin: 0 0 6pt 0; line-height: 130%; }
td { padding: 3pt 6pt; }
.cabecera { background-color: #1a2b4c; color: #ffffff; }
.marca { font-size: 16pt; font-weight: bold; color: #ffffff; }
.lab { font-size: 9pt; color: #cfe3f0; }
.nota { font-size: 8pt; color: #6b778c; }
.cita { background-color: #eef3f8; }
)";

// Wraps a body in the common frame: a header table with the product mark and kind, the title as
// h1, the body, and a closing note. One multi-argument arg call fills %1, %2 and %3 in a single
// pass, so a '%' inside the arguments is not expanded again.
QString page(const QString& kind, const QString& title, const QString& body)
{
    return QStringLiteral(
               "<html><body>"
               "<table width='100%' cellspacing='0' cellpadding='10' class='cabecera'><tr>"
               "<td class='marca'>Verolax® 20 mg</td>"
               "<td align='right' class='lab'>LABORATORIOS ALDANA · %1</td></tr></table>"
               "<h1>%2</h1>%3"
               "<p class='nota'><br>Documento de demostración. Verolax (verolaxida) es un "
               "medicamento ficticio; los datos y las referencias de este documento no "
               "corresponden a ningún estudio real.</p></body></html>")
        .arg(kind, title, body);
}

bool write(const QString& fileName, const QString& title, const QString& html)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // The page is A4 with 18 mm side margins and 16 mm top and bottom margins.
    QPdfWriter writer(fileName);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Laboratorios Aldana"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter);
    QTextDocument document;
    // The default style sheet only applies to HTML set after it, so it must come before setHtml.
    document.setDefaultStyleSheet(QString::fromLatin1(kStyle));
    document.setHtml(html);
    document.print(&writer);
    // print returns no result, so success is judged by the file existing afterwards.
    if (!QFileInfo::exists(fileName)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(fileName));
        return false;
    }
    return true;
}

// Inserts each text as markup inside its own p element, so tags and entities in the text are kept.
// An empty list gives an empty string.
QString paragraphs(const QStringList& texts)
{
    QString html;
    for (const QString& text : texts)
        html += QStringLiteral("<p>") + text + QStringLiteral("</p>");
    return html;
}

// Shared by both monograph files so they carry the same PDF title and heading.
const QString kMonograph = QStringLiteral("Monografía de Verolax");

// main writes this HTML twice: once as the file the mails attach, and once as 0.pdf of the main
// menu.
QString monograph()
{
    return page(
        QStringLiteral("MONOGRAFÍA"), kMonograph,
        QStringLiteral("<h2>Introducción</h2>") +
            paragraphs(
                {QStringLiteral(
                     "El estreñimiento crónico funcional afecta a uno de cada seis adultos y "
                     "deteriora su calidad de vida. Verolax (verolaxida 20 mg) es un agonista "
                     "selectivo de los receptores 5-HT<sub>4</sub> que restablece el reflejo "
                     "peristáltico del colon con una sola toma al día."),
                 QStringLiteral("Esta monografía resume su farmacología, los ensayos "
                                "clínicos que respaldan su eficacia y su perfil de "
                                "seguridad.")}) +
            QStringLiteral("<h2>Farmacología</h2>") +
            paragraphs({QStringLiteral("Afinidad por 5-HT<sub>4</sub> más de 500 veces superior a "
                                       "la de otros receptores serotoninérgicos. Biodisponibilidad "
                                       "oral del 85 % y semivida de 24 horas.")}) +
            QStringLiteral("<h2>Eficacia</h2>") +
            paragraphs({QStringLiteral(
                "En el ensayo VELA-1 (n = 713), el 43 % de los pacientes tratados alcanzó tres o "
                "más deposiciones espontáneas completas por semana, frente al 19 % con placebo. La "
                "respuesta se mantuvo durante 52 semanas en el estudio de extensión VELA-2.")}) +
            QStringLiteral("<h2>Seguridad</h2>") +
            paragraphs({QStringLiteral("Los efectos adversos más frecuentes fueron cefalea, dolor "
                                       "abdominal y náuseas, leves y transitorios. Sin efecto "
                                       "sobre el intervalo QTc.")}) +
            QStringLiteral("<h2>Posología</h2>") +
            paragraphs({QStringLiteral("Un comprimido de 20 mg al día, con o sin alimentos. En "
                                       "mayores de 65 años y en la insuficiencia renal grave, "
                                       "10 mg al día.")}));
}

QString dataSheet()
{
    const QList<std::pair<QString, QString>> sections{
        {QStringLiteral("1. Nombre del medicamento"),
         QStringLiteral("Verolax 20 mg comprimidos recubiertos con película.")},
        {QStringLiteral("2. Composición cualitativa y cuantitativa"),
         QStringLiteral("Cada comprimido contiene 20 mg de verolaxida (como succinato).")},
        {QStringLiteral("3. Indicaciones terapéuticas"),
         QStringLiteral("Tratamiento sintomático del estreñimiento crónico funcional en adultos "
                        "en los que los laxantes no han proporcionado un alivio adecuado.")},
        {QStringLiteral("4. Posología y forma de administración"),
         QStringLiteral("20 mg una vez al día, por vía oral, con o sin alimentos. Pacientes "
                        "mayores de 65 años e insuficiencia renal grave: 10 mg una vez al día.")},
        {QStringLiteral("5. Contraindicaciones"),
         QStringLiteral("Hipersensibilidad al principio activo. Obstrucción o perforación "
                        "intestinal. Enfermedad inflamatoria intestinal activa grave.")},
        {QStringLiteral("6. Reacciones adversas"),
         QStringLiteral("Muy frecuentes: cefalea. Frecuentes: dolor abdominal, náuseas, "
                        "diarrea, mareo.")},
        {QStringLiteral("7. Titular de la autorización"),
         QStringLiteral("Laboratorios Aldana, S. A. (datos ficticios de demostración).")}};
    QString body;
    // Each pair becomes an h2 and one paragraph, in list order.
    for (const auto& [heading, text] : sections)
        body += QStringLiteral("<h2>") + heading + QStringLiteral("</h2><p>") + text +
                QStringLiteral("</p>");
    return page(QStringLiteral("FICHA TÉCNICA"), QStringLiteral("Ficha técnica de Verolax"), body);
}

// The references of a section's catalogue, by number, with their markup.
std::map<int, QString> references(const QString& fileName)
{
    std::map<int, QString> result;
    QFile file(fileName);
    // A missing or unreadable file gives an empty map, which adds nothing to the gathered
    // references.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QXmlStreamReader xml(&file);
    // depth counts the open elements, so depth 2 means a direct child of the root; only such ref
    // elements set number.
    int depth = 0;
    int number = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String("ref"))
                number = xml.attributes().value(QLatin1String("num")).toInt();
        } else if (xml.isEndElement()) {
            --depth;
            // Any end tag clears number, including a nested one, so only CDATA before the first
            // end tag after a ref's start is taken.
            number = 0;
        } else if (xml.isCDATA() && number > 0 && !result.count(number)) {
            result[number] = xml.text().toString().trimmed();
        }
    }
    return result;
}

// One extra section PDF: the file name inside the section's pdf folder, the title used both as the
// PDF title and as h1, and the HTML paragraphs.
struct SectionDocument
{
    QString file;
    QString title;
    QStringList text;
};

// The texts are HTML, so a literal less-than sign must be written as an entity, as in the p-value
// sentence. The std::map orders the folders by name, and that order only affects the writing
// order.
const std::map<QString, QList<SectionDocument>> kSectionDocuments{
    {QStringLiteral("opcion1"),
     {{QStringLiteral("mecanismo-de-accion.pdf"),
       QStringLiteral("Mecanismo de acción"),
       {QStringLiteral("Verolaxida se une a los receptores 5-HT<sub>4</sub> de las neuronas del "
                       "plexo mientérico y aumenta la liberación de acetilcolina, que estimula "
                       "la contracción propulsiva del colon."),
        QStringLiteral("Su alta selectividad evita los efectos sobre otros receptores "
                       "serotoninérgicos y sobre el canal hERG que limitaron a fármacos "
                       "anteriores de su clase.")}},
      {QStringLiteral("farmacocinetica.pdf"),
       QStringLiteral("Farmacocinética"),
       {QStringLiteral("Absorción rápida, con concentración máxima a las 2-3 horas y "
                       "biodisponibilidad del 85 %. Los alimentos no modifican su absorción."),
        QStringLiteral("Semivida de eliminación de 24 horas; estado de equilibrio en 3 días. "
                       "Excreción renal, en su mayor parte inalterada.")}}}},
    {QStringLiteral("opcion2"),
     {{QStringLiteral("resumen-vela-1.pdf"),
       QStringLiteral("Resumen del ensayo VELA-1"),
       {QStringLiteral("Ensayo de fase III, multicéntrico, aleatorizado, doble ciego y "
                       "controlado con placebo, en 713 adultos con estreñimiento crónico "
                       "funcional tratados durante 12 semanas."),
        QStringLiteral("Variable principal: proporción de pacientes con tres o más deposiciones "
                       "espontáneas completas por semana. Resultado: 43 % con verolaxida 20 mg "
                       "frente a 19 % con placebo (p &lt; 0,001).")}},
      {QStringLiteral("calidad-de-vida.pdf"),
       QStringLiteral("Calidad de vida"),
       {QStringLiteral("La puntuación global del cuestionario PAC-QOL mejoró 1,1 puntos con "
                       "verolaxida frente a 0,5 con placebo a las 12 semanas."),
        QStringLiteral("La mejoría alcanzó a todas las dimensiones: malestar físico y "
                       "psicosocial, preocupaciones y satisfacción con el tratamiento.")}}}},
    {QStringLiteral("opcion3"),
     {{QStringLiteral("posologia.pdf"),
       QStringLiteral("Guía de posología"),
       {QStringLiteral("Adultos: un comprimido de 20 mg una vez al día, a cualquier hora, con o "
                       "sin alimentos."),
        QStringLiteral("Mayores de 65 años: iniciar con 10 mg al día y aumentar a 20 mg si la "
                       "respuesta es insuficiente. Insuficiencia renal grave: 10 mg al día."),
        QStringLiteral("Si tras 4 semanas no hay respuesta, se debe reevaluar al paciente.")}},
      {QStringLiteral("seguridad.pdf"),
       QStringLiteral("Perfil de seguridad"),
       {QStringLiteral("Análisis integrado de 2.146 pacientes de los ensayos de fase III. Los "
                       "acontecimientos adversos más frecuentes fueron cefalea (9 %), dolor "
                       "abdominal (7 %) y náuseas (6 %), en su mayoría leves."),
        QStringLiteral("El estudio QT/QTc exhaustivo no mostró prolongación del intervalo QTc a "
                       "dosis de hasta 100 mg.")}}}}};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Exactly two folders are required; otherwise the program prints the usage and exits with 2.
    // The exit code is 1 if any write failed.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-documents <source DAT folder> <output DAT folder>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The source folder is used only to read the reference catalogues. Every file is written under
    // the output folder.
    const QString dat = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    const QString menuPdf = dat + QStringLiteral("interfaz/menu/pdf/");

    bool ok = write(dat + QStringLiteral("monoVerolax.pdf"), kMonograph, monograph());
    // The data sheet's extension is upper case, unlike the other files.
    ok &= write(dat + QStringLiteral("fichaVerolax.PDF"),
                QStringLiteral("Ficha técnica de Verolax"), dataSheet());
    // references() never stores number 0, so this file cannot clash with a reference file.
    ok &= write(menuPdf + QStringLiteral("0.pdf"), kMonograph, monograph());

    // The sending screen opens n.pdf for the n-th reference of whatever
    // section is current, so each one gathers that number of every section.
    std::map<int, QStringList> byNumber;
    // Sections are walked in kSections order and each one appends its entries. If opcion1 has
    // references 1 to 3 and opcion2 has 1 to 2, then 1.pdf and 2.pdf get two headings each and
    // 3.pdf gets one.
    for (const Section& section : kSections) {
        for (const auto& [number, text] :
             references(source + QStringLiteral("interfaz/") + section.folder +
                        QStringLiteral("/xml/referencias.xml")))
            byNumber[number].append(QStringLiteral("<h2>") + section.title +
                                    QStringLiteral("</h2><p class='cita'>") + text +
                                    QStringLiteral("</p>"));
    }
    // byNumber is ordered by key, so the files are written as 1.pdf, 2.pdf and so on. arg runs
    // before the entries are appended, so a '%1' inside a reference's text is left as it is.
    for (const auto& [number, entries] : byNumber) {
        const QString title = QStringLiteral("Referencia bibliográfica n.º %1").arg(number);
        ok &= write(menuPdf + QString::number(number) + QStringLiteral(".pdf"), title,
                    page(QStringLiteral("BIBLIOGRAFÍA"), title,
                         QStringLiteral("<p>Separata de la referencia %1 de cada apartado de la "
                                        "presentación. Solicite el texto completo a "
                                        "Información Médica.</p>")
                                 .arg(number) +
                             entries.join(QString())));
    }

    for (const auto& [folder, documents] : kSectionDocuments) {
        // Every document of a section goes to that section's pdf folder, framed with the same
        // page() as the others.
        for (const SectionDocument& document : documents)
            ok &= write(
                dat + QStringLiteral("interfaz/") + folder + QStringLiteral("/pdf/") +
                    document.file,
                document.title,
                page(QStringLiteral("DOCUMENTACIÓN"), document.title, paragraphs(document.text)));
    }
    return ok ? 0 : 1;
}
