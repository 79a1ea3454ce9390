#include "Form3.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>
#include <limits>
#include <optional>

#include "common/BuiltInSettings.h"
#include "common/NumberText.h"
#include "PortDeviceHint.h"
#include "PortTroubleTip.h"
#include "unit/UnitPort.h"
#include "widgets/Appearance.h"
#include "widgets/SingleWindow.h"
#include "widgets/Twips.h"

namespace {

QPointer<Form3> loadedForm3;

// The port number a text selects: its leading number, rounded. Nothing when that falls outside
// -32767..32767, where the number or the index one below it would not fit in 16 bits.
std::optional<qint16> portNumberIn(const QString &text)
{
    try {
        const qint16 number = RoundHalfEven16(LeadingNumber(text));
        if (number > std::numeric_limits<qint16>::min())
            return number;
    } catch (const ConversionError &) {
    }
    return std::nullopt;
}

// The number a text that cannot be a port number holds, for the outcome line: as a whole number
// where one fits, else the text itself.
QString leadingNumberText(const QString &text)
{
    const double number = LeadingNumber(text);
    if (std::isfinite(number) && std::abs(number) < 9.0e18)
        return DecimalText(static_cast<qint64>(std::nearbyint(number)));
    return text.simplified();
}

} // namespace

Form3 *Form3::instance()
{
    return loadedForm3;
}

void Form3::showWindow(UnitPort &port)
{
    showSingleWindow(loadedForm3, [&port] {
        auto *form = new Form3(port);
        form->Form_Load();
        return form;
    });
}

Form3::Form3(UnitPort &port) : m_port(port)
{
    setUpWindow(this, QStringLiteral("Form3"), QStringLiteral("Ports"));
    buildControls();
    // Sized only: the system places the window as it places new windows.
    resize(twips(3015), twips(2340));
    // Enter presses OK also while the focus is in the number box.
    setDefaultButton(Command1);

    connect(Text1, &QLineEdit::textChanged, this, &Form3::Text1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
}

void Form3::buildControls()
{
    Label1 = place(new QLabel(QStringLiteral("Please Enter COM Port Number"), this), "Label1", 360,
                   240, 2415, 375);
    Label2 = place(new QLabel(QStringLiteral("COM"), this), "Label2", 240, 840, 615, 375);
    Text1 = place(new QLineEdit(QStringLiteral("1"), this), "Text1", 720, 720, 615, 405);
    Text1->setFont(sansFont(12));
    Text1->setAccessibleName(QStringLiteral("COM port number"));
    Text1->installEventFilter(this);
    Label2->setBuddy(Text1);
    Command1 = place(new QPushButton(QStringLiteral("OK"), this), "Command1", 1560, 720, 975, 375);

    Text2 = place(new QLineEdit(this), "Text2", 120, 1920, 2775, 285);
    Text2->setAccessibleName(QStringLiteral("Outcome"));
    paintButtonFace(Text2);

    setTabOrder(Command1, Text1);
    setTabOrder(Text1, Text2);
    Command1->setFocus();
}

void Form3::Form_Load()
{
    // Showing the number chosen so far is no change: opening the window only to look leaves the
    // port open and the connection standing. Every later change of the text closes it.
    const qint16 number = m_port.PortNumber();
    {
        const QSignalBlocker loading(Text1);
        Text1->setText(DecimalText(number));
    }
    // A port that is closed takes the number shown, so that OK opens what the box says, also
    // after a text that could not be a port number. A lost port keeps its device to come back.
    if (!m_port.isOpen() && !m_port.isLost())
        m_port.choose(number);
    Text1->setToolTip(portDeviceHint(number, systemSerialPorts()));
}

void Form3::Text1_Change()
{
    // Either way the port chosen so far closes, and stays closed until OK.
    const std::optional<qint16> number = portNumberIn(Text1->text());
    if (number)
        m_port.choose(*number);
    else
        m_port.chooseNothing(leadingNumberText(Text1->text()));
}

void Form3::Command1_Click()
{
    const UnitPort::Outcome outcome = m_port.open();
    Text2->setText(outcome.text);
    // The outcome's text is fixed; why the port would not open, what is wrong with it and which
    // device the number means beside the other ports listed, is one hover away. What to do about a
    // port this user may not open is said once in plain words.
    const std::optional<qint16> number = portNumberIn(Text1->text());
    Text2->setToolTip(!outcome.opened && number ? portTroubleTip(outcome.reason, *number, false)
                                                : outcome.reason);
    if (!outcome.advice.isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, BuiltInSettings::ProgramName, outcome.advice,
                        QMessageBox::Ok, this);
        box.exec();
    }
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    // The tooltip is written when it is asked for, so it lists the devices present right now.
    if (watched == Text1 && event->type() == QEvent::ToolTip)
        Text1->setToolTip(portDeviceHint(m_port.PortNumber(), systemSerialPorts()));
    return QWidget::eventFilter(watched, event);
}
