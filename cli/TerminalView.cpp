#include "TerminalView.h"

using namespace UnitProtocol;

void TerminalView::forgetSettings()
{
    m_arrived.fill(false);
}

SettingsText::ReadSettings TerminalView::downloaded() const
{
    SettingsText::ReadSettings settings;
    for (int position = 0; position < ParameterCount; ++position) {
        if (!m_arrived[position])
            continue;
        if (position == ReLockAfterStop) {
            settings[position] = reLock ? 1 : 0;
            continue;
        }
        // The console shows a byte as its decimal digits; anything else counts as not arrived.
        bool converted = false;
        const uint value = fields[position].toUInt(&converted);
        if (converted && value <= 255)
            settings[position] = static_cast<quint8>(value);
    }
    return settings;
}

void TerminalView::enterSettings(const UnitParameters &settings)
{
    for (int position = 0; position < ParameterCount; ++position) {
        if (position != ReLockAfterStop)
            fields[position] = QString::number(settings[position]);
    }
    reLock = settings[ReLockAfterStop] != 0;
}

void TerminalView::showStatus(const QString &text)
{
    status = text;
    if (onStatus)
        onStatus(text);
}

// The console leaves a field empty when its setting did not arrive.
void TerminalView::showSettingText(int position, const QString &text)
{
    fields.at(position) = text;
    m_arrived.at(position) = !text.isEmpty();
}

// The console sets the flag only when its byte arrived.
void TerminalView::setReLockAfterStop(bool checked)
{
    reLock = checked;
    m_arrived[ReLockAfterStop] = true;
}

void TerminalView::showMessage(const QString &text)
{
    if (onMessage)
        onMessage(text);
}
