/*
 * Applies the settings to widgets. PlaceControl sets the geometry, LoadPicture reads a picture
 * file named by an attribute, and SkinButton uses both to dress a TGlimButton with pictures,
 * caption, state, font, colours, style and text margins. Most values fall back to what the widget
 * already has when the settings leave them out.
 */
#include "engine/LumoraEngine.h"

#include "controls/ColorValue.h"
#include "controls/GlimButton.h"
#include "core/CorvanaError.h"
#include "core/GlimUtils.h"
#include "core/PathResolver.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QWidget>

bool TLumoraEngine::PlaceControl(QWidget* control, const QString& path)
{
    // Each default is the widget's own geometry, so a missing attribute leaves that edge or size
    // unchanged.
    int x = ReadNumber(path, QStringLiteral("x"), control->x());
    int y = ReadNumber(path, QStringLiteral("y"), control->y());
    const int width = ReadNumber(path, QStringLiteral("ancho"), control->width());
    const int height = ReadNumber(path, QStringLiteral("alto"), control->height());
    // -1 centres in the parent, dividing with truncation toward zero.
    if (x == -1 && control->parentWidget())
        x = (control->parentWidget()->width() - width) / 2;
    if (y == -1 && control->parentWidget())
        y = (control->parentWidget()->height() - height) / 2;
    // For example, a parent 800 wide and a control 301 wide give x = 249. Without a parent, -1 is
    // kept as a real coordinate.
    control->setGeometry(x, y, width, height);
    return true;
}

bool TLumoraEngine::LoadPicture(QImage& picture, const QString& path, const QString& attribute)
{
    // False, with the picture untouched, when the attribute is empty or when the file cannot be
    // found or leads out of the presentation's folder.
    const QString name = ReadSetting(path, attribute, QString());
    if (name.isEmpty())
        return false;
    // The name is joined to the element's file folder; SettingsFile then matches it in any letter
    // case.
    const QString file = ElementFileFolder(path) + name;
    const QString found = SettingsFile(file);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return false;
    QImageReader reader(found);
    const QImage loaded = reader.read();
    // A file that exists but cannot be decoded throws rather than returning false. The message
    // names the path as the settings built it.
    if (loaded.isNull())
        throw CorvanaError(QStringLiteral("No se ha podido leer la imagen «%1»: %2")
                               .arg(file, reader.errorString()));
    picture = loaded;
    return true;
}

void TLumoraEngine::SkinButton(TGlimButton* button, const QString& path)
{
    const std::optional<XmlAttributes> params = FindParams(path);
    // A button with no element, or an element with no attributes, is hidden and left otherwise
    // unchanged.
    if (!params || params->isEmpty()) {
        button->hide();
        return;
    }
    PlaceControl(button, path);

    QImage picture;
    const QString caption = ReadSetting(path, QStringLiteral("Texto"), QString());
    // The normal picture also serves as the rolled-over one until BitmapRoll replaces it.
    if (LoadPicture(picture, path, QStringLiteral("BitmapNormal"))) {
        button->setNoFocusBitmap(picture);
        button->setOptions(button->options() | TGlimButtonOption::boNothingTransparent);
        button->setBitmap(picture);
        // Pictures made for the original carry their own label: ours is
        // drawn over them only when the settings give one.
        button->setCaption(caption);
    } else if (!caption.isEmpty()) {
        button->setCaption(caption);
    }
    // The same image is reused for each attribute; each setter runs only when its own picture
    // loaded.
    if (LoadPicture(picture, path, QStringLiteral("BitmapRoll")))
        button->setBitmap(picture);
    if (LoadPicture(picture, path, QStringLiteral("BitmapPresionado")))
        button->setDownBitmap(picture);
    if (LoadPicture(picture, path, QStringLiteral("BitmapDeshabilitado")))
        button->setDisabledBitmap(picture);

    const QString state =
        UpperCaseAZ(ReadSetting(path, QStringLiteral("Estado"), QStringLiteral("Normal")));
    // Showing first brings back a button hidden by earlier skinning. Any state other than the
    // three words leaves it shown and normal.
    button->show();
    if (state == QLatin1String("OCULTO"))
        button->hide();
    else if (state == QLatin1String("PRESIONADO"))
        button->setDown(true);
    else if (state == QLatin1String("DESHABILITADO"))
        button->setEnabled(false);

    QFont font = button->font();
    font.setFamily(ReadSetting(path, QStringLiteral("Fuente"), font.family()));
    font.setPointSize(ReadNumber(path, QStringLiteral("Tamano"), font.pointSize()));

    // ColorNormal defaults to the current font colour, so it must be read before ColorRoll changes
    // that colour.
    button->setUnselectedFontColor(
        ReadColor(path, QStringLiteral("ColorNormal"), button->fontColor()));
    button->setFontColor(ReadColor(path, QStringLiteral("ColorRoll"), button->fontColor()));

    // The style is rebuilt from nothing on every call, so a reskin without "Estilo" clears an
    // earlier bold. No word sets strike-out.
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const QString style = ReadSetting(path, QStringLiteral("Estilo"), QString());
    // For example, "Negrita,Subrayado" counts 2 words and gives bold and underline. Unknown words
    // are ignored.
    const int words = CountWords(style, u",");
    for (int i = 1; i <= words; ++i) {
        const QString word = UpperCaseAZ(GetWord(i, style, u","));
        if (word == QLatin1String("NEGRITA"))
            font.setBold(true);
        else if (word == QLatin1String("CURSIVA"))
            font.setItalic(true);
        else if (word == QLatin1String("SUBRAYADO"))
            font.setUnderline(true);
    }
    button->setFont(font);
    // The margins default to 0, not to the button's current values.
    button->setTextMarginLeft(ReadNumber(path, QStringLiteral("MargenIzquierdoTexto"), 0));
    button->setTextMarginRight(ReadNumber(path, QStringLiteral("MargenDerechoTexto"), 0));
}
