/*
 * Lets a test drive the running program through a local socket, with one command per line and one
 * reply line for each. startTestHook() opens the server, serve() splits the input into lines, and
 * answer() finds the window or control by object name and reads it or acts on it. Clicks, menu
 * items and closing are queued, so their "ok" means accepted, not finished. The help window may
 * live in a second process with its own server; the main program passes on commands for it and
 * merges its window list. Without OMBREL_TEST_HOOK no server is started.
 */
#include "TestHook.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>

#include "serial/SystemPorts.h"
#include "widgets/LEDMeter.h"

namespace {

constexpr char HelpWindowName[] = "frmBrowser";
constexpr int HelpAnswerTimeoutMs = 10000;

// Set once by startTestHook(). Only the Program role passes commands on, so the help process
// cannot end up asking itself.
TestHookRole hookRole = TestHookRole::Program;

QString hookName(TestHookRole role)
{
    const QString name = qEnvironmentVariable("OMBREL_TEST_HOOK");
    // With OMBREL_TEST_HOOK=hook the main program listens on "hook" and the help program on
    // "hook-help", so one variable serves both.
    return role == TestHookRole::HelpWindow ? name + QStringLiteral("-help") : name;
}

// The help program's answer to a command, or a null string when none is listening.
QString askHelpWindow(const QString &line)
{
    // Each question uses a fresh connection and blocks the caller: up to a second to connect, then
    // up to HelpAnswerTimeoutMs for each wait for data.
    QLocalSocket socket;
    socket.connectToServer(hookName(TestHookRole::HelpWindow));
    if (!socket.waitForConnected(1000))
        return QString();
    socket.write(line.toUtf8() + '\n');
    // The answer may arrive in pieces, so it waits for a whole line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(HelpAnswerTimeoutMs))
            return QString();
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

// Whether the command is the help program's to answer.
bool forHelpWindow(const QString &qualified)
{
    return hookRole == TestHookRole::Program &&
           qualified.section(u'.', 0, 0) == QLatin1String(HelpWindowName);
}

QWidget *topLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

QObject *findTarget(const QString &qualified)
{
    const QString windowName = qualified.section(u'.', 0, 0);
    // Everything after the first dot is the child's name, further dots included: "frmBrowser.a.b"
    // means child "a.b" of frmBrowser.
    const QString childName = qualified.section(u'.', 1);
    QWidget *window = topLevel(windowName);
    // A name without a dot means the window itself.
    if (!window || childName.isEmpty())
        return window;
    // Searches all levels below the window, and for QObject rather than QWidget, since menu items
    // are QActions.
    return window->findChild<QObject *>(childName);
}

QString bit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString textOf(QObject *target)
{
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(target))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(target))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        return button->text();
    // Must come last: the controls tested above are widgets too and would give their window title
    // instead of their text.
    if (auto *widget = qobject_cast<QWidget *>(target))
        return widget->windowTitle();
    return QStringLiteral("error: no text");
}

QString answer(const QString &line)
{
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1, 1);
    // The rest keeps its inner spaces: "settext window.box two words" gives the argument
    // "window.box" and the rest "two words".
    const QString rest = line.section(u' ', 2);

    if (command == u"modal" || command == u"accept") {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // For "modal" the lack of a box is an empty reply, not an error, so a test can ask until
        // one appears.
        if (!box)
            return command == u"modal" ? QString() : QStringLiteral("error: no message box");
        if (command == u"modal")
            return box->text();
        // Queued so that the reply is written before the box closes. The box is the context
        // object, so the call is dropped if it is destroyed first.
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
        return QStringLiteral("ok");
    }
    if (command == u"windows") {
        QStringList names;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !widget->objectName().isEmpty())
                names << widget->objectName();
        }
        // The same command goes to the help process, whose names are added before sorting, so the
        // reply does not show which process owns a window.
        if (hookRole == TestHookRole::Program) {
            const QString help = askHelpWindow(line);
            if (!help.isEmpty())
                names << help.split(u' ');
        }
        names.sort();
        return names.join(u' ');
    }
    if (command == u"splash") {
        QWidget *splash = topLevel(QStringLiteral("frmSplash"));
        if (!splash)
            return QStringLiteral("error: no splash");
        // Called by name, so the splash's own type is not needed here; dismiss must remain a slot
        // or an invokable method.
        QMetaObject::invokeMethod(splash, "dismiss", Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (command == u"quit") {
        // The answer is ignored, since the help program need not be running.
        if (hookRole == TestHookRole::Program)
            askHelpWindow(line);
        QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
        return QStringLiteral("ok");
    }

    QObject *target = findTarget(argument);
    // A window in this process wins; the command is passed on unchanged only when nothing is found
    // here.
    if (!target && forHelpWindow(argument)) {
        const QString help = askHelpWindow(line);
        // Tests for null, not empty: an empty text or tooltip is a proper answer, and only silence
        // means there is no such target.
        return help.isNull() ? QStringLiteral("error: no ") + argument : help;
    }
    if (!target)
        return QStringLiteral("error: no ") + argument;

    if (command == u"click") {
        auto *button = qobject_cast<QAbstractButton *>(target);
        if (!button)
            return QStringLiteral("error: not a button");
        // A click may open a modal dialog and not return until it closes. Called directly, it
        // would hold back the reply for that long.
        QTimer::singleShot(0, button, [button] { button->click(); });
        return QStringLiteral("ok");
    }
    if (command == u"menu") {
        auto *action = qobject_cast<QAction *>(target);
        if (!action)
            return QStringLiteral("error: not a menu item");
        QTimer::singleShot(0, action, [action] { action->trigger(); });
        return QStringLiteral("ok");
    }
    if (command == u"close") {
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget || !widget->isWindow())
            return QStringLiteral("error: not a window");
        QTimer::singleShot(0, widget, &QWidget::close);
        return QStringLiteral("ok");
    }
    if (command == u"text")
        return textOf(target);
    if (command == u"tooltip") {
        auto *widget = qobject_cast<QWidget *>(target);
        return widget ? widget->toolTip() : QStringLiteral("error: not a control");
    }
    if (command == u"settext") {
        auto *edit = qobject_cast<QLineEdit *>(target);
        if (!edit)
            return QStringLiteral("error: not a text box");
        // An empty rest clears the box. setText() emits textChanged but not textEdited, and it
        // also works on a disabled or read-only box, which "editable" can tell beforehand.
        edit->setText(rest);
        return QStringLiteral("ok");
    }
    if (command == u"enabled" || command == u"visible") {
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget)
            return QStringLiteral("error: not a control");
        // Both states depend on the parents: a control in a hidden window is not visible, and one
        // in a disabled group is not enabled.
        return bit(command == u"enabled" ? widget->isEnabled() : widget->isVisible());
    }
    if (command == u"editable") {
        // A line edit that is enabled and not read-only; any other control that is enabled.
        auto *widget = qobject_cast<QWidget *>(target);
        if (!widget)
            return QStringLiteral("error: not a control");
        auto *edit = qobject_cast<QLineEdit *>(widget);
        return bit(widget->isEnabled() && !(edit && edit->isReadOnly()));
    }
    if (command == u"items") {
        auto *combo = qobject_cast<QComboBox *>(target);
        if (!combo)
            return QStringLiteral("error: not a combo box");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // Joined by tabs, so that items containing spaces stay apart.
        return items.join(u'\t');
    }
    if (command == u"checked") {
        auto *box = qobject_cast<QCheckBox *>(target);
        return box ? bit(box->isChecked()) : QStringLiteral("error: not a check box");
    }
    if (command == u"level") {
        auto *meter = qobject_cast<LEDMETERLib::LEDMeter *>(target);
        return meter ? QString::number(meter->level()) : QStringLiteral("error: not a meter");
    }
    // Reached only when the target exists; an unknown command with a wrong name is reported as a
    // missing target.
    return QStringLiteral("error: unknown command");
}

void serve(QLocalSocket *socket)
{
    // One readyRead can bring several commands, or only part of one; an unfinished line stays in
    // the socket until the rest arrives.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        QString reply = answer(line);
        // A reply must be a single line, so line breaks, as in a message box text, become spaces.
        reply.replace(u'\n', u' ');
        socket->write(reply.toUtf8() + '\n');
        socket->flush();
    }
}

// The ports the system lists, as the test wrote them in the file.
QList<SerialPortEntry> listedInFile(const QString &path)
{
    QList<SerialPortEntry> ports;
    QFile file(path);
    // A file that cannot be read counts as a system without ports.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ports;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        SerialPortEntry entry;
        entry.path = line.section(u'\t', 0, 0);
        // A line is the path, a tab and the by-id name; without a tab the name is empty.
        entry.byIdName = line.section(u'\t', 1, 1);
        entry.adapter = true;
        ports.append(entry);
    }
    return ports;
}

} // namespace

void startTestHook(TestHookRole role)
{
    hookRole = role;
    const QString portList = qEnvironmentVariable("OMBREL_TEST_PORT_LIST");
    // Captures the file's name, not its content. The file is read again on each call, so a test
    // can change the ports while the program runs. This works without the socket too.
    if (!portList.isEmpty())
        setSystemSerialPortsSource([portList] { return listedInFile(portList); });

    if (qEnvironmentVariableIsEmpty("OMBREL_TEST_HOOK"))
        return;
    const QString name = hookName(role);
    auto *server = new QLocalServer(qApp);
    // Limits the socket to the same user; it has to be set before listen().
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket file left by a run that crashed, which would make listen() fail.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qWarning("ombrel: test hook could not listen on %s", qPrintable(name));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        // One signal may stand for several waiting connections.
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { serve(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // A help program that is still ending while the next one starts must not take that one's
    // name with it: closing a server removes the socket's file, which by then is the next
    // one's. The ending one keeps its server open, unseen, until the process has gone.
    if (role == TestHookRole::HelpWindow) {
        const QByteArray path = QFile::encodeName(server->fullServerName());
        // Device and inode together identify the socket file this server made, whatever later
        // takes over its name.
        struct stat own = {};
        if (stat(path.constData(), &own) != 0)
            return;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, server, [server, path, own] {
            struct stat named = {};
            // If the file was inode 41 at the start and the name now leads to 57, or to nothing,
            // the server loses its parent, so it is not destroyed with qApp and removes no file.
            // If it is still 41, the server goes with qApp and cleans up its own file.
            if (stat(path.constData(), &named) != 0 || named.st_ino != own.st_ino ||
                named.st_dev != own.st_dev)
                server->setParent(nullptr);
        });
    }
}
