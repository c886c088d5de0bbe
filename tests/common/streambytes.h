/*
 * Builds a byte array field by field through chained calls, for comparing with what a data stream
 * wrote or for feeding to a reader. The fixed-width writers put a value in big-endian order and
 * append it through one shared template; the composite writers call those, so the order of calls
 * is the layout.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>

// Big-endian bytes laid out by hand, the way Qt publishes its data-stream field types, so that the
// expectations do not come from QDataStream itself.
class Bytes
{
public:
    Bytes& i32(qint32 value) { return raw(qToBigEndian(value)); }
    Bytes& u32(quint32 value) { return raw(qToBigEndian(value)); }
    Bytes& u16(quint16 value) { return raw(qToBigEndian(value)); }
    Bytes& i8(qint8 value) { return raw(value); }
    Bytes& boolean(bool value) { return i8(value ? 1 : 0); }
    // Copies the bit pattern into an integer so that it can be byte-swapped; a cast would convert
    // the number instead.
    Bytes& f64(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return raw(qToBigEndian(bits));
    }
    Bytes& string(const QString& text)
    {
        // The length counts bytes, not characters: "ab" gives 4, then 00 61 00 62. An empty string
        // gives 0, distinct from the null marker.
        u32(quint32(text.size() * 2));
        for (QChar c : text)
            u16(c.unicode());
        return *this;
    }
    Bytes& nullString() { return u32(0xFFFFFFFF); }
    Bytes& strings(const QStringList& list)
    {
        u32(quint32(list.size()));
        for (const QString& text : list)
            string(text);
        return *this;
    }
    Bytes& size(int width, int height) { return i32(width).i32(height); }
    Bytes& rect(int left, int top, int width, int height)
    {
        // The far corner is inclusive: 10, 20, 30, 40 is written as 10, 20, 39, 59.
        return i32(left).i32(top).i32(left + width - 1).i32(top + height - 1);
    }
    Bytes& rectF(double x, double y, double width, double height) { return f64(x).f64(y).f64(width).f64(height); }
    // An RGB colour of 8-bit components, widened to 16 bits as QColor stores them.
    Bytes& rgb(int red, int green, int blue, int alpha)
    {
        // Alpha goes first, though it is the last parameter. Times 257 repeats the byte, so 255
        // becomes 65535.
        return i8(1)
            .u16(quint16(alpha * 257))
            .u16(quint16(red * 257))
            .u16(quint16(green * 257))
            .u16(quint16(blue * 257))
            .u16(0);
    }
    // A QByteArray: its length, then the bytes.
    Bytes& byteArray(const QByteArray& data)
    {
        u32(quint32(data.size()));
        return bytes(data);
    }
    Bytes& points(const QList<QPointF>& list)
    {
        u32(quint32(list.size()));
        for (const QPointF& point : list)
            f64(point.x()).f64(point.y());
        return *this;
    }
    Bytes& bytes(const QByteArray& data)
    {
        m_data += data;
        return *this;
    }

    QByteArray data() const { return m_data; }

private:
    // The type of the argument sets how many bytes are appended, and the caller has already
    // swapped them.
    template <typename T>
    Bytes& raw(T value)
    {
        m_data.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }

    QByteArray m_data;
};
