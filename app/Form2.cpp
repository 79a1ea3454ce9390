#include "Form2.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "common/BuiltInSettings.h"
#include "Form1.h"
#include "widgets/Appearance.h"
#include "widgets/SingleWindow.h"
#include "widgets/Twips.h"

namespace {

QPointer<Form2> loadedForm2;

} // namespace

Form2 *Form2::instance()
{
    return loadedForm2;
}

void Form2::showWindow(MainWindowState state)
{
    showSingleWindow(loadedForm2, [state] { return new Form2(state); });
}

// Only a close button: the window cannot be resized, minimized or maximized, nor moved where the
// window manager heeds that, and it stays out of the task bar.
Form2::Form2(MainWindowState state) : m_state(state)
{
    setUpWindow(this, QStringLiteral("Form2"), QStringLiteral("About"),
                WindowKind::FixedOutOfTaskBar);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);

    buildControls();
    setFixedSize(twips(6540), twips(3600));
    placeClientArea(this, twipsRect(3435, 2805, 6540, 3600));
    // Enter presses OK wherever the focus is, Escape closes the window.
    setDefaultButton(Command1);
    closeOnEscape(this);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
}

void Form2::buildControls()
{
    Picture1 = place(new QLabel(this), "Picture1", 210, 105, 2325, 1995);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setPixmap(
        QIcon(QStringLiteral(":/ombrel/product.svg")).pixmap(Picture1->contentsRect().size()));

    Label1 = place(new QLabel(QStringLiteral("Kovanstrel 95+ Tarrowin"), this), "Label1", 2880, 255,
                   3555, 900);
    Label1->setFont(sansFont(18, true));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 =
        place(new QLabel(BuiltInSettings::SupportSiteHost, this), "Label2", 2880, 1290, 1950, 360);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A one-pixel line from 225 to 6270 twips across. The palette has no application-workspace
    // colour; Mid is its nearest grey.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(twips(225), twips(2280), twips(6270) - twips(225) + 1, 1);
    Line1->setAutoFillBackground(true);
    QPalette workspace = Line1->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Mid));
    Line1->setPalette(workspace);

    Label3 = place(new QLabel(QString(), this), "Label3", 225, 2340, 4140, 1215);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4 =
        place(new QLabel(BuiltInSettings::CopyrightNotice, this), "Label4", 4680, 2400, 1455, 255);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command1 =
        place(new QPushButton(QStringLiteral("OK"), this), "Command1", 4680, 2745, 1095, 390);
}

void Form2::Command1_Click()
{
    Form1::showMainWindow(m_state);
    close();
}
