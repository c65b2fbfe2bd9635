/*
 * Builds the byte code of a frame or button script by appending action records to one buffer. Each
 * public method pushes its text arguments and then records the action that consumes them. bytes()
 * closes the list with a zero byte. Texts are encoded for the movie's version and ended by a zero
 * byte.
 */
#include "swfwriter/SwfActions.h"

#include "core/TextCodec.h"

namespace {

constexpr quint8 ActionStop = 0x07;
constexpr quint8 ActionPlay = 0x06;
constexpr quint8 ActionGetUrl = 0x83;
constexpr quint8 ActionPush = 0x96;
constexpr quint8 ActionGetUrl2 = 0x9A;
constexpr quint8 ActionPop = 0x17;
constexpr quint8 ActionGetVariable = 0x1C;
constexpr quint8 ActionGetMember = 0x4E;
constexpr quint8 ActionCallMethod = 0x52;
// Type byte of a push entry that holds a 32-bit integer, used here for the argument count.
constexpr char PushInteger = 7;

} // namespace

SwfActions::SwfActions(int version)
    : m_version(version)
{}

QByteArray SwfActions::text(const QString& value) const
{
    QByteArray bytes =
        TextCodec::encode(value, m_version < 6 ? TextEncoding::Windows1252 : TextEncoding::Utf8);
    bytes.append('\0');
    return bytes;
}

void SwfActions::record(quint8 code, const QByteArray& payload)
{
    m_code.append(char(code));
    // Codes below 0x80 carry no length and no payload; from 0x80 up, a little-endian 16-bit length
    // comes before the payload.
    if (code < 0x80)
        return;
    // For example, a payload of 300 bytes is written as 0x2C 0x01.
    m_code.append(char(payload.size() & 0xff));
    m_code.append(char((payload.size() >> 8) & 0xff));
    m_code.append(payload);
}

SwfActions& SwfActions::getUrl(const QString& url, const QString& target)
{
    record(ActionGetUrl, text(url) + text(target));
    return *this;
}

SwfActions& SwfActions::getUrl2(const QString& url, const QString& target, bool loadVariables)
{
    push(url);
    push(target);
    // SendVarsMethod 0 (none, the two lowest bits); LoadVariablesFlag is the
    // highest bit, as players read the byte (LoadTargetFlag the next).
    record(ActionGetUrl2, QByteArray(1, loadVariables ? char(0x80) : char(0x00)));
    return *this;
}

SwfActions& SwfActions::getUrlOfVariable(const QString& url, const QString& variable)
{
    push(url);
    push(variable);
    record(ActionGetVariable, {});
    record(ActionGetUrl2, QByteArray(1, char(0x00)));
    return *this;
}

SwfActions& SwfActions::callMethod(const QString& object, const QString& method,
                                   const QStringList& args)
{
    // Arguments are pushed last first, so the first ends up on top of them; then comes the count
    // as a 32-bit little-endian integer, so 2 arguments give 07 02 00 00 00.
    for (qsizetype i = args.size() - 1; i >= 0; --i)
        push(args.at(i));
    QByteArray count(1, PushInteger);
    const auto n = quint32(args.size());
    for (int shift = 0; shift < 32; shift += 8)
        count.append(char((n >> shift) & 0xff));
    record(ActionPush, count);
    // For "a.b.c" this pushes "a" and reads it as a variable, then pushes "b" and reads it as a
    // member of that, then does the same with "c".
    const QStringList path = object.split(QLatin1Char('.'));
    push(path.first());
    record(ActionGetVariable, {});
    for (qsizetype i = 1; i < path.size(); ++i) {
        push(path.at(i));
        record(ActionGetMember, {});
    }
    push(method);
    record(ActionCallMethod, {});
    // CallMethod leaves its result on the stack, and Pop discards it.
    record(ActionPop, {});
    return *this;
}

SwfActions& SwfActions::push(const QString& value)
{
    // The type byte 0 marks the pushed entry as a string.
    record(ActionPush, QByteArray(1, '\0') + text(value));
    return *this;
}

SwfActions& SwfActions::stop()
{
    record(ActionStop, {});
    return *this;
}

SwfActions& SwfActions::play()
{
    record(ActionPlay, {});
    return *this;
}

QByteArray SwfActions::bytes() const
{
    return m_code + QByteArray(1, '\0');
}
