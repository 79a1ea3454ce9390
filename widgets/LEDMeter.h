#pragma once

#include <QWidget>

namespace LEDMETERLib {

// A bar of LEDs showing a level: green from the bottom of the range, amber higher up, red at
// the top. The main window gives it the road speed as a level from 0 (0 mph) to 182 (255 mph).
class LEDMeter : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaximumLevel = 182; // 255 mph
    static constexpr int LedCount = 26;      // one LED per 7 levels, about 10 mph

    explicit LEDMeter(QWidget *parent = nullptr);

    int level() const { return m_level; }

    // Puts every LED out, ready for a new level.
    void clear();
    // Lights the LEDs up to this level; levels beyond the range light them all, below 0 none.
    void showLevel(qint16 level);

    // How many LEDs a level lights.
    static int litLedsFor(int level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_level = 0;
};

} // namespace LEDMETERLib
