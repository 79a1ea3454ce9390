#pragma once

#include <QObject>
#include <QTimer>

// A periodic timer driven by its interval alone: 0 stops it, any other value (re)starts
// ticks every that many milliseconds from now. Precise, so a 200 ms exchange does not drift.
class IntervalTimer : public QObject
{
    Q_OBJECT

public:
    explicit IntervalTimer(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::tick);
    }

    int interval() const { return m_interval; }

    void setInterval(int ms)
    {
        m_interval = ms;
        if (ms == 0)
            m_timer.stop();
        else
            m_timer.start(ms);
    }

signals:
    void tick();

private:
    QTimer m_timer;
    int m_interval = 0;
};
