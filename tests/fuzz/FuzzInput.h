#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Reads a fuzzer's bytes as a sequence of small values and texts.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_position >= m_size; }

    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }

    // A short text: a length byte, then that many bytes as Latin-1.
    QString text()
    {
        const std::size_t length = byte() % 24;
        QString text;
        for (std::size_t i = 0; i < length && !atEnd(); ++i)
            text.append(QChar(byte()));
        return text;
    }

    // Everything left, as Latin-1.
    QString rest()
    {
        const auto *begin = reinterpret_cast<const char *>(m_data + m_position);
        const QString text = QString::fromLatin1(begin, qsizetype(m_size - m_position));
        m_position = m_size;
        return text;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Stops the fuzzer with a message when an invariant does not hold.
#define FUZZ_ASSERT(condition)                                                                     \
    do {                                                                                           \
        if (!(condition))                                                                          \
            qFatal("invariant failed: %s (%s:%d)", #condition, __FILE__, __LINE__);                \
    } while (false)
