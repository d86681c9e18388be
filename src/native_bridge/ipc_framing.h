#pragma once
// Byte framing on the control socket between the application and the core:
// every message is a 4-byte little-endian unsigned length followed by that
// many bytes. Connection and disconnection are the socket's own. Header-only
// so that the stand-in core speaks exactly the same framing.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

#include <array>
#include <cstring>
#include <optional>

namespace ipc {

// Largest message either side accepts; a longer announced length is a
// protocol error and ends the connection.
inline constexpr quint32 kMaxMessageBytes = 64u * 1024u * 1024u;
inline constexpr int kHeaderBytes = 4;

// The length in front of a message of the given size.
inline std::array<char, kHeaderBytes> messageHeader(qsizetype size)
{
    std::array<char, kHeaderBytes> header;
    qToLittleEndian<quint32>(quint32(size), header.data());
    return header;
}

inline QByteArray encodeMessage(QByteArrayView payload)
{
    QByteArray out;
    out.resize(kHeaderBytes + payload.size());
    const auto header = messageHeader(payload.size());
    memcpy(out.data(), header.data(), header.size());
    if (!payload.isEmpty())
        memcpy(out.data() + kHeaderBytes, payload.data(), size_t(payload.size()));
    return out;
}

// Accumulates received bytes and yields whole messages in order.
class MessageDecoder {
public:
    void append(const QByteArray &bytes)
    {
        if (m_failed)
            return;
        // Taking over a whole read avoids copying it when nothing is pending.
        if (m_offset == m_buffer.size()) {
            m_buffer = bytes;
            m_offset = 0;
        } else {
            m_buffer.append(bytes);
        }
    }

    // Reads what the device holds straight into the kept buffer. The buffer
    // is reused from read to read (only a message that does not fit makes it
    // grow), so a stream of small messages costs no allocation per read.
    void readFrom(QIODevice &device)
    {
        const qint64 available = device.bytesAvailable();
        if (available <= 0)
            return;
        if (m_failed) {
            device.skip(available);
            return;
        }
        if (m_offset == m_buffer.size()) {
            m_buffer.resize(0);
            m_offset = 0;
        }
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + qsizetype(available));
        const qint64 got = device.read(m_buffer.data() + had, available);
        m_buffer.resize(had + qsizetype(qMax<qint64>(got, 0)));
    }

    // The next complete message, or none when more bytes are needed or the
    // stream is broken (see failed()). With headroom, the message comes with
    // that many spare bytes in front (at most the length header), e.g. for a
    // frame kind. A message longer than what follows it in the buffer is
    // not copied: the buffer itself becomes the message.
    std::optional<QByteArray> next(int headroom = 0)
    {
        if (m_failed || m_buffer.size() - m_offset < kHeaderBytes)
            return std::nullopt;
        const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_offset);
        if (length > kMaxMessageBytes) {
            m_failed = true;
            m_badLength = length;
            return std::nullopt;
        }
        if (m_buffer.size() - m_offset - kHeaderBytes < qsizetype(length)) {
            compact();
            // Room for the whole message at once instead of growing by reads.
            if (m_buffer.capacity() < kHeaderBytes + qsizetype(length))
                m_buffer.reserve(kHeaderBytes + qsizetype(length));
            return std::nullopt;
        }
        const qsizetype start = m_offset + kHeaderBytes - headroom;
        const qsizetype end = m_offset + kHeaderBytes + qsizetype(length);
        const qsizetype after = m_buffer.size() - end;
        QByteArray message;
        if (qsizetype(length) > after && length >= kTakeOverBytes) {
            QByteArray rest = m_buffer.mid(end);
            message = std::move(m_buffer);
            message.truncate(end);
            message.remove(0, start);
            m_buffer = std::move(rest);
            m_offset = 0;
        } else {
            message = m_buffer.mid(start, end - start);
            m_offset = end;
        }
        if (m_offset == m_buffer.size()) {
            // Emptied, but its memory is kept for the next read.
            m_buffer.resize(0);
            m_offset = 0;
        }
        return message;
    }

    bool failed() const { return m_failed; }
    quint32 badLength() const { return m_badLength; }
    qsizetype pendingBytes() const { return m_buffer.size() - m_offset; }

private:
    void compact()
    {
        if (m_offset > 0) {
            m_buffer.remove(0, m_offset);
            m_offset = 0;
        }
    }

    // Messages from this size on are taken over rather than copied.
    static constexpr quint32 kTakeOverBytes = 64u * 1024u;

    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_failed = false;
    quint32 m_badLength = 0;
};

} // namespace ipc
