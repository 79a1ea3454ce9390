#include "Form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include "common/BuiltInSettings.h"
#include "console/StatusText.h"
#include "console/UnitConsole.h"
#include "Form2.h"
#include "frmSplash.h"
#include "help/HelpFile.h"
#include "help/HelpLauncher.h"
#include "ports/Form3.h"
#include "ports/PortTroubleTip.h"
#include "protocol/UnitProtocol.h"
#include "unit/UnitPort.h"
#include "widgets/Appearance.h"
#include "widgets/LEDMeter.h"
#include "widgets/SingleWindow.h"
#include "widgets/Twips.h"
#include "widgets/WrappingButton.h"

namespace {

// Turns null by itself when the form is destroyed, which is how showMainWindow tells a window it
// can bring forward from one it must build again.
QPointer<Form1> loadedForm1;

// A field's label, which also names the field for screen readers.
QLabel *fieldLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

// The width a borderless text box needs to show the longest clock text of the user's locale:
// the widest of a few times and dates (morning and evening, one- and two-digit days and months),
// the text margins, the two pixels a line edit keeps free on each side of its text and one for
// the cursor.
int clockLineWidth(const QLineEdit *box)
{
    constexpr int LineEditSideMargin = 2;
    const QFontMetrics metrics = box->fontMetrics();
    int widest = 0;
    for (const QDate date : {QDate(2027, 1, 3), QDate(2027, 9, 29), QDate(2027, 12, 28)}) {
        for (const QTime time : {QTime(8, 58, 58), QTime(22, 58, 58)})
            widest = qMax(widest, metrics.horizontalAdvance(clockText(QDateTime(date, time))));
    }
    const QMargins margins = box->textMargins() + box->contentsMargins();
    return widest + margins.left() + margins.right() + 2 * LineEditSideMargin + 1;
}

// A text box the program writes and the user may type into without effect.
QLineEdit *displayBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setAccessibleDescription(QStringLiteral("Written by the program"));
    return box;
}

} // namespace

QString &HelpAddress()
{
    // Returned by reference, so the menu handlers assign to it and the value stays for later
    // clicks on the address label.
    static QString address;
    return address;
}

Form1 *Form1::instance()
{
    return loadedForm1;
}

Form1 *Form1::load(MainWindowState state)
{
    auto *form = new Form1(state);
    // Set before Form_Load, because the splash shown there looks the form up through instance()
    // when it is dismissed; a null pointer at that moment would load a second form.
    loadedForm1 = form;
    form->Form_Load();
    return form;
}

void Form1::showMainWindow(MainWindowState state)
{
    Form1 *form = instance();
    if (!form) {
        load(state); // hidden behind a new splash, which shows it when dismissed
        return;
    }
    bringForward(form);
}

Form1::Form1(MainWindowState state) : m_state(state)
{
    setUpWindow(this, QStringLiteral("Form1"), QStringLiteral("Kovanstrel 95+ Tarrowin Config"));

    buildControls();
    buildMenus();
    setFocusOrder();

    m_console = new UnitConsole(*this, m_state.port, m_state.variables, this);
    connect(Command1, &QPushButton::clicked, m_console, &UnitConsole::Command1_Click);
    connect(Command3, &QPushButton::clicked, m_console, &UnitConsole::Command3_Click);
    connect(Command4, &QPushButton::clicked, m_console, &UnitConsole::Command4_Click);
    connect(Command5, &QPushButton::clicked, m_console, &UnitConsole::Command5_Click);
    connect(Command6, &QPushButton::clicked, m_console, &UnitConsole::Command6_Click);
    connect(LockStopGo, &QCheckBox::clicked, this, &Form1::LockStopGo_Click);
    connect(m_console, &UnitConsole::exchangeEnded, this, &Form1::Console_ExchangeEnded);

    // The client area under the menu bar is 9015 x 3330 twips, its top left at 1875, 1080.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(twips(1875), twips(1080) - menuHeight, twips(9015), twips(3330) + menuHeight);
    CalbNo->setFocus();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    Frame1 = place(new QGroupBox(QStringLiteral("Set Up Remote Unit"), client), "Frame1", 360, 120,
                   3015, 2775);
    CalbNo = place(new QLineEdit(Frame1), "CalbNo", 240, 360, 855, 285);
    Label1 = place(fieldLabel(Frame1, QStringLiteral("Calibration Variable"), CalbNo), "Label1",
                   1245, 390, 1575, 255);
    LockDelay = place(new QLineEdit(Frame1), "LockDelay", 240, 720, 855, 285);
    Label2 = place(fieldLabel(Frame1, QStringLiteral("Lock Signal on Delay"), LockDelay), "Label2",
                   1245, 735, 1695, 255);
    LockSpeed = place(new QLineEdit(Frame1), "LockSpeed", 240, 1080, 855, 285);
    Label3 = place(fieldLabel(Frame1, QStringLiteral("Lock at Speed"), LockSpeed), "Label3", 1245,
                   1110, 1335, 255);
    Alarm1 = place(new QLineEdit(Frame1), "Alarm1", 240, 1440, 855, 285);
    Label4 = place(fieldLabel(Frame1, QStringLiteral("Overspeed Alarm 1"), Alarm1), "Label4", 1245,
                   1485, 1695, 255);
    Alarm2 = place(new QLineEdit(Frame1), "Alarm2", 240, 1800, 855, 285);
    Label5 = place(fieldLabel(Frame1, QStringLiteral("Overspeed Alarm 2"), Alarm2), "Label5", 1230,
                   1830, 1455, 255);
    // The box is only as wide as its check mark, so its caption never shows.
    LockStopGo =
        place(new QCheckBox(QStringLiteral("Check1"), Frame1), "LockStopGo", 240, 2280, 255, 255);
    Label6 = place(fieldLabel(Frame1, QStringLiteral("Re Lock after Stop"), LockStopGo), "Label6",
                   495, 2310, 1815, 255);

    Frame2 = place(new QGroupBox(QStringLiteral("Info"), client), "Frame2", 3600, 120, 2415, 2775);
    Speeds = place(displayBox(Frame2), "Speeds", 120, 240, 2175, 615);
    Speeds->setText(QStringLiteral("0 mph"));
    Label7 =
        place(fieldLabel(Frame2, QStringLiteral("Speed"), Speeds), "Label7", 120, 885, 2175, 255);
    LEDMeter1 = place(new LEDMETERLib::LEDMeter(Frame2), "LEDMeter1", 150, 1125, 2160, 360);
    Frequency = place(displayBox(Frame2), "Frequency", 120, 1695, 2175, 615);
    Frequency->setText(QStringLiteral("0 Hz"));
    Label8 = place(fieldLabel(Frame2, QStringLiteral("OMBREL Frequency"), Frequency), "Label8", 180,
                   2355, 2175, 255);
    for (QLineEdit *display : {Speeds, Frequency}) {
        display->setFont(sansFont(24, true));
        QPalette palette = display->palette();
        palette.setColor(QPalette::Text, SpeedTextColour);
        display->setPalette(palette);
    }

    Frame3 =
        place(new QGroupBox(QStringLiteral("Control"), client), "Frame3", 6240, 120, 2535, 2775);
    Command1 = place(new WrappingButton(QStringLiteral(" Set Up Remote"), Frame3), "Command1", 120,
                     240, 1095, 495);
    Command5 = place(new WrappingButton(QStringLiteral("Get Speed"), Frame3), "Command5", 1320, 240,
                     1095, 495);
    Command3 = place(new WrappingButton(QStringLiteral("      Get Parameters"), Frame3), "Command3",
                     120, 840, 1095, 495);
    Command6 = place(new WrappingButton(QStringLiteral("Reset"), Frame3), "Command6", 1320, 840,
                     1095, 495);
    Command4 = place(new WrappingButton(QStringLiteral("     Send Parameters"), Frame3), "Command4",
                     120, 1440, 1095, 495);
    for (QPushButton *button : {Command1, Command5, Command3, Command6, Command4})
        button->setAccessibleName(button->text().trimmed());

    Status = place(displayBox(client), "Status", 345, 3045, 3405, 300);
    Status->setAccessibleName(QStringLiteral("Status"));
    Status->setFont(sansFont(9.75));
    paintButtonFace(Status);

    Label11 = place(new QLabel(BuiltInSettings::SupportSiteHost, client), "Label11", 4035, 3045,
                    2055, 255);
    Label11->setFont(sansFont(9.75));
    Label11->setCursor(Qt::PointingHandCursor);
    Label11->setToolTip(QStringLiteral("Open the help browser"));
    QPalette shadowText = Label11->palette();
    shadowText.setColor(QPalette::WindowText, shadowText.color(QPalette::Dark));
    Label11->setPalette(shadowText);
    Label11->installEventFilter(this);

    RTC = place(displayBox(client), "RTC", 6255, 3075, 1335, 195);
    RTC->setAccessibleName(QStringLiteral("Time and date"));
    paintButtonFace(RTC);
    QPalette clockColours = RTC->palette();
    clockColours.setColor(QPalette::Text, clockColours.color(QPalette::Dark));
    RTC->setPalette(clockColours);
    // The clock line shows its whole text: it reaches to the Control frame's right edge, and on
    // towards the window's own should the locale's time and date need more. Nothing else moves.
    const int roomToFrame = Frame3->geometry().right() + 1 - RTC->x();
    const int roomToWindow = twips(9015) - RTC->x();
    RTC->resize(qBound(roomToFrame, clockLineWidth(RTC), roomToWindow), RTC->height());
}

void Form1::buildMenus()
{
    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    QAction *comPorts = options->addAction(QStringLiteral("&Com Ports"));
    comPorts->setObjectName(QStringLiteral("ComPorts"));
    connect(comPorts, &QAction::triggered, this, &Form1::ComPorts_Click);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *contents = help->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("Contents"));
    connect(contents, &QAction::triggered, this, &Form1::Contents_Click);
    QAction *support = help->addAction(QStringLiteral("&Support online"));
    support->setObjectName(QStringLiteral("Supportonline"));
    connect(support, &QAction::triggered, this, &Form1::Supportonline_Click);
    QAction *about = help->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &Form1::About_Click);
}

void Form1::setFocusOrder()
{
    const QList<QWidget *> order = {CalbNo,   LockDelay, LockSpeed, Alarm1,    Alarm2, LockStopGo,
                                    Speeds,   Frequency, RTC,       LEDMeter1, Status, Command3,
                                    Command4, Command1,  Command5,  Command6};
    // Each call links one widget to the one before it, hence the start at 1: 16 widgets make 15
    // links. The order differs from the creation order, so a new control has to be added to the
    // list to get a definite place.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Form1::Form_Load()
{
    hide();
    frmSplash::showSplash(m_state);

    const UnitPort::Outcome outcome = m_state.port.openFirstPort();
    showStatus(outcome.text);
    // The status line's text is fixed; why the port would not open, what is wrong with it and
    // which port may be the unit's, is one hover away (a port that opens costs no look). What to
    // do about a port this user may not open is said in plain words once the window shows.
    if (!outcome.opened)
        Status->setToolTip(portTroubleTip(outcome.reason, m_state.port.PortNumber(), false));
    m_pendingAdvice = outcome.advice;

    ConsoleVariables &variables = m_state.variables;
    variables.TransferStep = 0;
    variables.AwaitingReply = False16;
    variables.LastSpeed = 0;
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_pendingAdvice.isEmpty())
        return;
    // The message box runs its own event loop, so it waits for the next turn of the main loop
    // instead of holding up the show event. Exchanging the advice for an empty string makes it
    // appear once, even if the window is hidden and shown again. With the form as context, the
    // call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this, advice = std::exchange(m_pendingAdvice, QString())] {
        showMessage(advice);
    });
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The port is closed here but not reopened by a mere show; openFirstPort runs again only when
    // a new form goes through Form_Load.
    m_state.port.close();
    event->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the address label is the left button pressed on it and released on it.
    if (watched == Label11 && (event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::MouseButtonRelease)) {
        // The type test above guarantees a mouse event, which makes the static cast valid.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press of another button clears the flag, so a left release counts only if the
            // latest press was a left one.
            m_label11Pressed = mouse->button() == Qt::LeftButton;
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            const bool click =
                m_label11Pressed && Label11->rect().contains(mouse->position().toPoint());
            // Cleared before the handler runs, so that one press yields at most one click.
            m_label11Pressed = false;
            if (click)
                Label11_Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A set-up that gave up, or a lost port that would not open again, may mean the unit hangs on
// another port, or that something stands in the way on this one: the status line's tooltip says
// what the doctor finds and names the devices.
void Form1::Console_ExchangeEnded(const ExchangeResult &result)
{
    using Ending = ExchangeResult::Ending;
    const bool gaveUp =
        result.exchange == ExchangeResult::Exchange::SetUp && result.ending == Ending::GaveUp;
    if (gaveUp || result.ending == Ending::PortNotBack)
        Status->setToolTip(portTroubleTip(QString(), result.portNumber, m_state.port.isOpen()));
}

void Form1::ComPorts_Click()
{
    // The empty text also clears the tooltip, so a reason left from an earlier failure to open
    // goes away before the Ports window appears.
    showStatus(QString());
    Form3::showWindow(m_state.port);
}

void Form1::Contents_Click()
{
    HelpAddress() = helpFileLocation();
    showHelpBrowser(HelpAddress());
}

void Form1::Supportonline_Click()
{
    HelpAddress() = BuiltInSettings::SupportSiteHome;
    showHelpBrowser(HelpAddress());
}

void Form1::About_Click()
{
    Form2::showWindow(m_state);
}

void Form1::Label11_Click()
{
    // Passes on whatever address the Help menu stored last, which is empty until Contents or
    // Support online has been chosen in this run.
    showHelpBrowser(HelpAddress());
}

// Maps a protocol position to its text box and is the single place that pairs the two. Any other
// position gives nullptr, which the callers check: settingText then returns an empty string, while
// showSettingText and selectSetting do nothing.
QLineEdit *Form1::settingField(int position) const
{
    switch (position) {
    case UnitProtocol::CalibrationVariable:
        return CalbNo;
    case UnitProtocol::LockSignalDelay:
        return LockDelay;
    case UnitProtocol::OverspeedAlarm1:
        return Alarm1;
    case UnitProtocol::OverspeedAlarm2:
        return Alarm2;
    case UnitProtocol::LockAtSpeed:
        return LockSpeed;
    default:
        return nullptr;
    }
}

void Form1::showStatus(const QString &text)
{
    Status->setText(text);
    // Setting the text leaves the cursor at its end, which would scroll a long message to its
    // tail; moving it to 0 shows the beginning.
    Status->setCursorPosition(0);
    // A reason shown beside an earlier text no longer applies. A text longer than the line
    // shows whole when hovered.
    const bool fits =
        Status->fontMetrics().horizontalAdvance(text) <= Status->contentsRect().width() - 4;
    Status->setToolTip(fits ? QString() : text);
}

void Form1::showSpeed(const QString &text)
{
    Speeds->setText(text);
}

void Form1::showFrequency(const QString &text)
{
    Frequency->setText(text);
}

void Form1::showClock(const QString &text)
{
    RTC->setText(text);
    RTC->setCursorPosition(0); // should the text not fit after all, the time shows, coming first
}

void Form1::clearMeter()
{
    LEDMeter1->clear();
}

void Form1::showMeterLevel(qint16 level)
{
    LEDMeter1->showLevel(level);
}

void Form1::applyControlStates(const ControlStates &states)
{
    Command1->setEnabled(states.setUpRemote);
    Command5->setEnabled(states.getSpeed);
    Command3->setEnabled(states.getParameters);
    Command4->setEnabled(states.sendParameters);
    Command6->setEnabled(states.reset);
    Speeds->setVisible(states.speedDisplays);
    Frequency->setVisible(states.speedDisplays);
    LEDMeter1->setVisible(states.speedDisplays);
    for (QLineEdit *field : {CalbNo, LockDelay, LockSpeed, Alarm1, Alarm2})
        field->setReadOnly(!states.settingFields);
    LockStopGo->setEnabled(states.settingFields); // a check box has no read-only state
}

QString Form1::settingText(int position) const
{
    QLineEdit *field = settingField(position);
    return field ? field->text() : QString();
}

void Form1::showSettingText(int position, const QString &text)
{
    if (QLineEdit *field = settingField(position))
        field->setText(text);
}

bool Form1::reLockAfterStop() const
{
    return LockStopGo->checkState() == Qt::Checked;
}

void Form1::setReLockAfterStop(bool checked)
{
    LockStopGo->setTristate(false);
    LockStopGo->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The third state means "not known": only the program sets it, and the user's click leaves it.
void Form1::showReLockAfterStopUnknown()
{
    LockStopGo->setTristate(true);
    LockStopGo->setCheckState(Qt::PartiallyChecked);
}

bool Form1::reLockAfterStopKnown() const
{
    return LockStopGo->checkState() != Qt::PartiallyChecked;
}

void Form1::LockStopGo_Click()
{
    LockStopGo->setTristate(false);
}

void Form1::selectSetting(int position)
{
    if (QLineEdit *field = settingField(position)) {
        field->setFocus();
        field->selectAll();
    } else if (position == UnitProtocol::ReLockAfterStop) {
        LockStopGo->setFocus();
    }
}

void Form1::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, BuiltInSettings::ProgramName, text, QMessageBox::Ok, this);
    // Blocks the caller until the box is closed, but events are still handled meanwhile, so timers
    // and port activity can call back into this form before exec() returns.
    box.exec();
}
