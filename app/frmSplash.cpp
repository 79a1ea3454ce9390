/*
 * Shows the blue splash window and hands over to the main window when it is dismissed. Form1 calls
 * showSplash while it loads and stays hidden; a key that produces text, or a left click on the
 * frame's free area, then leads to dismiss(), which shows the main window and closes the splash.
 * The splash keeps the main window's state, so that it can still be loaded if it is gone by then.
 * There is no timeout here, so the splash waits for the user or for a call to dismiss().
 */
#include "frmSplash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "common/BuiltInSettings.h"
#include "Form1.h"
#include "widgets/Appearance.h"
#include "widgets/SingleWindow.h"
#include "widgets/Twips.h"

namespace {

// Set before the splash is shown, so that code reacting to its first paint can already find it
// through instance(). It turns null when the splash is destroyed.
QPointer<frmSplash> shownSplash;

// The splash's frame: a click on its own free area dismisses the splash, a click on the
// picture or a label does not.
class SplashFrame : public QFrame
{
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // QLabel passes presses it does not handle on to its parent, so those on the picture and
        // the texts arrive here as well. childAt() finds the label under the pointer and so tells
        // them from presses on free area.
        if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()) && onClick)
            onClick();
    }
};

QLabel *splashLabel(QWidget *parent, const char *name, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    return label;
}

} // namespace

frmSplash *frmSplash::instance()
{
    return shownSplash;
}

frmSplash *frmSplash::showSplash(MainWindowState state)
{
    auto *splash = new frmSplash(state);
    shownSplash = splash;
    // The splash takes the keyboard at once, so that a key dismisses it without a click first.
    bringForward(splash);
    splash->setFocus(Qt::ActiveWindowFocusReason);
    return splash;
}

frmSplash::frmSplash(MainWindowState state)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setUpWindow(this, QStringLiteral("frmSplash"), BuiltInSettings::ProgramName);
    // A plain QWidget takes no focus by default, and without it the key presses would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    QPalette blue = palette();
    blue.setColor(QPalette::Window, SplashBlue);
    setPalette(blue);
    setAutoFillBackground(true);
    setFixedSize(twips(7380), twips(4245));

    auto *frame = new SplashFrame(this);
    frame->onClick = [this] { dismiss(); };
    Frame1 = frame;
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    // In a window of 7380 by 4245 twips this leaves a margin of 150 on the left and right, 60
    // above and 135 below.
    Frame1->setGeometry(twipsRect(150, 60, 7080, 4050));

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(360, 480, 3180, 3060));
    Image1->setPixmap(QIcon(QStringLiteral(":/ombrel/product.svg")).pixmap(Image1->size()));
    Image1->setAlignment(Qt::AlignCenter);

    lblCompanyProduct = splashLabel(Frame1, "lblCompanyProduct", QStringLiteral("Kovanstrel 95+"),
                                    arialFont(18, true));
    lblCompanyProduct->move(twips(3720), twips(480));
    lblCompanyProduct->adjustSize();
    lblProductName =
        splashLabel(Frame1, "lblProductName", QStringLiteral("Tarrowin"), arialFont(27.75, true));
    lblProductName->move(twips(3720), twips(1200));
    lblProductName->adjustSize();
    Label1 = splashLabel(Frame1, "Label1", QStringLiteral("Config"), sansFont(18, true));
    Label1->setGeometry(twipsRect(3720, 1800, 2295, 495));
    lblVersion =
        splashLabel(Frame1, "lblVersion", QStringLiteral("Version 1.1"), arialFont(12, true));
    lblVersion->setAlignment(Qt::AlignRight);
    lblVersion->adjustSize();
    lblVersion->move(twips(5400), twips(2640));
    lblCompany =
        splashLabel(Frame1, "lblCompany", BuiltInSettings::SupportSiteHost, arialFont(8.25));
    lblCompany->setGeometry(twipsRect(4920, 2880, 1815, 255));
    lblCopyright =
        splashLabel(Frame1, "lblCopyright", BuiltInSettings::CopyrightNotice, arialFont(8.25));
    lblCopyright->setGeometry(twipsRect(5520, 3600, 1215, 255));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres the splash in the area left free by panels and task bars. On a free area of 1920 by
    // 1040 pixels at 0, 0, a splash of 492 by 283 goes to 959 - 245 = 714 and 519 - 141 = 378.
    move(screen.center() - rect().center());
}

void frmSplash::dismiss()
{
    // The main window is shown before the splash closes. In the other order there could be a
    // moment with no window open, and Qt by default quits when the last one closes.
    Form1::showMainWindow(m_state);
    close();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // Keys that produce no text, such as Shift or the arrows, leave the splash up and get the
    // default handling.
    if (!event->text().isEmpty()) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}
