/*
 * Assembles an uncompressed SWF movie in memory. The constructor records the background colour.
 * The define calls, place, doAction and showFrame append tags to m_tags in call order, and the
 * define calls hand out ids from m_nextId. finish adds the header with stage size, frame rate and
 * frame count, then appends the end tag. Sizes are in twips, 20 per pixel, and numbers are
 * little-endian.
 */
#include "swfwriter/SwfWriter.h"

#include <QFile>
#include <QSaveFile>

#include <bit>

namespace {

constexpr int Twips = 20;

enum class Tag
{
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DoAction = 12,
    PlaceObject2 = 26,
    DefineButton2 = 34,
};

// Fields of bits, most significant first, padded to whole bytes.
class BitStream final
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            // Bits are taken from value highest first, and each full byte goes out at once.
            m_byte = quint8((m_byte << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    // A negative value's two's-complement bits are cut to count, which keeps the sign when count
    // comes from signedWidth.
    void signedBits(qint32 value, int count) { bits(quint32(value), count); }
    QByteArray take()
    {
        if (m_used > 0) {
            // A partial byte is shifted so its bits sit at the top with zeros below: the three
            // bits 101 become 10100000.
            m_byte = quint8(m_byte << (8 - m_used));
            flush();
        }
        return m_out;
    }

private:
    void flush()
    {
        m_out.append(char(m_byte));
        m_byte = 0;
        m_used = 0;
    }
    QByteArray m_out;
    quint8 m_byte = 0;
    int m_used = 0;
};

// Bits a signed field needs to hold every value.
int signedWidth(std::initializer_list<qint32> values)
{
    int width = 1;
    for (qint32 v : values) {
        // For negatives, ~v gives the magnitude that a sign bit plus that many bits can hold: -20
        // gives 19, which is 5 bits, so the width is 6 and the range -32..31.
        const quint32 magnitude = quint32(v < 0 ? ~v : v);
        width = std::max(width, int(std::bit_width(magnitude)) + 1);
    }
    return width;
}

void u16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void u32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void rgb(QByteArray& out, QColor c)
{
    out.append(char(c.red()));
    out.append(char(c.green()));
    out.append(char(c.blue()));
}

QByteArray rect(int width, int height)
{
    // A 100×50 stage is 2000×1000 twips; 2000 needs 11 bits plus a sign, so the count is 12 and
    // the rectangle takes 5+4×12 = 53 bits, padded to 7 bytes.
    const qint32 w = width * Twips, h = height * Twips;
    const int n = signedWidth({w, h});
    BitStream s;
    s.bits(quint32(n), 5);
    s.signedBits(0, n);
    s.signedBits(w, n);
    s.signedBits(0, n);
    s.signedBits(h, n);
    return s.take();
}

QByteArray translation(QPoint at)
{
    const qint32 x = at.x() * Twips, y = at.y() * Twips;
    BitStream s;
    s.bits(0, 1); // no scale
    s.bits(0, 1); // no rotation
    // A zero translation is a 5-bit count of zero with no fields after it.
    if (x == 0 && y == 0) {
        s.bits(0, 5);
    } else {
        const int n = signedWidth({x, y});
        s.bits(quint32(n), 5);
        s.signedBits(x, n);
        s.signedBits(y, n);
    }
    return s.take();
}

} // namespace

SwfWriter::SwfWriter(int version, QSize stage, QColor background, int framesPerSecond)
    : m_version(version)
    , m_stage(stage)
    , m_fps(framesPerSecond)
{
    QByteArray body;
    rgb(body, background);
    tag(int(Tag::SetBackgroundColor), body);
}

void SwfWriter::tag(int code, const QByteArray& body)
{
    // Bodies of up to 62 bytes fit the 6-bit length of the short header; 0x3f there announces a
    // 32-bit length after it, so a 63-byte body already takes the long form.
    if (body.size() < 0x3f) {
        u16(m_tags, (code << 6) | int(body.size()));
    } else {
        u16(m_tags, (code << 6) | 0x3f);
        u32(m_tags, quint32(body.size()));
    }
    m_tags.append(body);
}

QByteArray SwfWriter::rectangleShape(int id, QSize size, QColor fill) const
{
    QByteArray body;
    u16(body, id);
    body.append(rect(size.width(), size.height()));
    body.append(char(1));    // one fill style
    body.append(char(0x00)); // solid
    rgb(body, fill);
    body.append(char(0)); // no line styles
    const qint32 w = size.width() * Twips, h = size.height() * Twips;
    BitStream s;
    s.bits(1, 4); // fill style indices take one bit
    s.bits(0, 4); // line index bits
    // Move to the origin and take fill style 1.
    s.bits(0, 1);
    s.bits(0b00101, 5);
    s.bits(1, 5);
    s.signedBits(0, 1);
    s.signedBits(0, 1);
    s.bits(1, 1); // fill style 1, in the one bit declared above
    // Four straight edges around the rectangle.
    const int n = signedWidth({w, h});
    // Each edge is a straight edge record (two set bits), its bit count less 2, a zero
    // general-line flag and a vertical flag, then one signed delta: right, down, left, then up
    // back to the start.
    const auto edge = [&](bool vertical, qint32 delta) {
        s.bits(1, 1);
        s.bits(1, 1);
        s.bits(quint32(n - 2), 4);
        s.bits(0, 1);
        s.bits(vertical ? 1 : 0, 1);
        s.signedBits(delta, n);
    };
    edge(false, w);
    edge(true, h);
    edge(false, -w);
    edge(true, -h);
    s.bits(0, 6); // end of shape
    body.append(s.take());
    return body;
}

int SwfWriter::defineRectangle(QSize size, QColor fill)
{
    // Each definition takes the next id, so ids follow the order of definition.
    const int id = m_nextId++;
    tag(int(Tag::DefineShape), rectangleShape(id, size, fill));
    return id;
}

int SwfWriter::defineButton(QSize size, QColor up, QColor over, const SwfActions& onRelease)
{
    // The two shapes are defined first, so the button takes the id after theirs: if the counter is
    // at k, the shapes get k and k+1 and the button gets k+2.
    const int upShape = defineRectangle(size, up);
    const int overShape = defineRectangle(size, over);
    const int id = m_nextId++;
    QByteArray records;
    const auto record = [&](quint8 states, int character) {
        records.append(char(states));
        u16(records, character);
        // Depth 1 inside the button; the empty point below gives the one-byte zero matrix.
        u16(records, 1);
        records.append(translation({}));
        records.append(char(0)); // colour transform without terms
    };
    // States: hit test 8, down 4, over 2, up 1.
    record(0x01 | 0x08, upShape);
    record(0x02 | 0x04, overShape);
    // A zero byte ends the list of records.
    records.append(char(0));

    QByteArray body;
    u16(body, id);
    body.append(char(0)); // not a menu button
    // The offset counts from its own field to the first condition.
    u16(body, int(records.size()) + 2);
    body.append(records);
    u16(body, 0);            // the last condition
    body.append(char(0x08)); // over-down to over-up: the release
    body.append(char(0x00));
    // The action bytes already end with their own zero byte.
    body.append(onRelease.bytes());
    tag(int(Tag::DefineButton2), body);
    return id;
}

void SwfWriter::place(int character, int depth, QPoint at)
{
    QByteArray body;
    body.append(char(0x02 | 0x04)); // has character, has matrix
    u16(body, depth);
    u16(body, character);
    body.append(translation(at));
    tag(int(Tag::PlaceObject2), body);
}

void SwfWriter::doAction(const SwfActions& actions)
{
    tag(int(Tag::DoAction), actions.bytes());
}

void SwfWriter::showFrame()
{
    tag(int(Tag::ShowFrame), {});
    ++m_frames;
}

QByteArray SwfWriter::finish() const
{
    QByteArray body = rect(m_stage.width(), m_stage.height());
    // The frame rate is 8.8 fixed point: 12 fps is written as 12<<8 = 3072, so only whole rates
    // can be given.
    u16(body, m_fps << 8);
    // At least one frame is declared, even when showFrame was never called.
    u16(body, std::max(m_frames, 1));
    body.append(m_tags);
    u16(body, int(Tag::End) << 6);

    QByteArray movie("FWS");
    movie.append(char(m_version));
    // The length counts the whole file: 8 header bytes for signature, version and length, plus the
    // body.
    u32(movie, quint32(8 + body.size()));
    return movie + body;
}

bool SwfWriter::save(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(finish());
    // commit replaces the target file only at this point, and it returns false if writing failed.
    return file.commit();
}
