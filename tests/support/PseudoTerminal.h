#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal for tests: the program opens slavePath() as its serial port, the test plays
// the unit on the master side. Closing the master is what a pulled cable looks like.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
        // Raw mode on the line, as a serial port at 8N1 would be.
        termios settings{};
        tcgetattr(m_master, &settings);
        cfmakeraw(&settings);
        tcsetattr(m_master, TCSANOW, &settings);
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0 && !m_slavePath.isEmpty(); }

    // The line settings of the terminal pair, read and written through the master side (on Linux
    // they are the slave's, which is what the program configures).
    bool attributes(termios *settings) const
    {
        return m_master >= 0 && tcgetattr(m_master, settings) == 0;
    }
    bool setAttributes(const termios &settings)
    {
        return m_master >= 0 && tcsetattr(m_master, TCSANOW, &settings) == 0;
    }
    QString slavePath() const { return m_slavePath; }
    // The master side, non-blocking, for a test that plays the unit from its event loop.
    int masterDescriptor() const { return m_master; }

    // The unit sends these bytes.
    bool send(const QByteArray &bytes)
    {
        return m_master >= 0 && ::write(m_master, bytes.constData(), bytes.size()) == bytes.size();
    }

    // Bytes the program sent, waiting up to timeoutMs (running the event loop) for count of them.
    QByteArray receive(int count, int timeoutMs = 2000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            QTest::qWait(5);
            char buffer[256];
            const ssize_t n = m_master >= 0 ? ::read(m_master, buffer, sizeof buffer) : -1;
            if (n > 0)
                bytes.append(buffer, n);
        }
        return bytes;
    }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slavePath;
};
