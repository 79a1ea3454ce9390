// Each check of the doctor as a table over a made-up machine: every fault it names, and the
// same machine without it. Texts are compared whole; <dev> stands for the device's path and <root>
// for the made-up machine's folder.

#include <QtTest>

#include <functional>

#include "doctor/DeviceAccess.h"
#include "FakeSystem.h"

using Check = Finding::Check;
using Verdict = Finding::Verdict;
using Setup = std::function<void(FakeSystem &)>;
// QTest::addColumn() and QFETCH carry a Setup through Qt's meta-type system, which knows a type of
// our own only after this declaration. It has to stand outside any namespace and before the first
// table that uses the type.
Q_DECLARE_METATYPE(Setup)

namespace {

// The expected texts are written before a row's machine exists, and its temporary folder has a
// different path on each run. checkFinding() puts the real path in place of this mark. access()
// gives the mark itself as the device's path, so its texts need no replacing.
const QString Dev = QStringLiteral("<dev>");

// Rows that expect no finding of their check give this verdict.
constexpr int NoFinding = -1;

// The names here are the ones checkFinding() fetches by, and their order is the order in which
// addRow() streams its values. A change to a column has to be made in all three places. Call it
// before the first addRow() of a table.
void addColumns()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("verdict"); // a Verdict, or NoFinding
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("advice");
}

// Qt Test requires each streamed value to have exactly its column's type. The parameters see to
// that: a lambda becomes a Setup and a literal a QString before they reach the row. Rows without
// advice expect an empty one.
void addRow(const char *name, const Setup &setup, int verdict, const QString &seen = QString(),
            const QString &advice = QString())
{
    QTest::newRow(name) << setup << verdict << seen << advice;
}

// The verdict column is an int, so that NoFinding fits in it beside the real verdicts. These
// constants spare the rows the cast.
constexpr int ok = int(Verdict::Ok);
constexpr int note = int(Verdict::Note);
constexpr int problem = int(Verdict::Problem);

// The usual adapter: a CH340 as ttyUSB0, device 188:0, that the fitter may open.
void ch340(FakeSystem &system)
{
    // Both calls must use the same device name: the first makes the file in dev and the entry in
    // the port list, the second the sysfs tree, reached through class/tty under that name.
    system.addAdapterDevice("ttyUSB0");
    system.addUsbTty("ttyUSB0", "1a86", "7523", "USB Serial", "ch341", "188:0");
}

// The same, its device a real one, which programs may hold open.
void heldCh340(FakeSystem &system)
{
    ch340(system);
    // This has to come after ch340(), which writes the plain file and sets its mode. With the link
    // already in place, both would act on /dev/null itself. The port list keeps the path
    // dev/ttyUSB0, which now leads to a device.
    system.makeRealDevice("ttyUSB0");
}

} // namespace

// Qt Test runs each slot once for every row of the slot of the same name ending in _data. Most
// checks share checkFinding(), which goes through the whole diagnosis. access() calls its check
// directly with a hand-made device. The last two slots have no table, because they look at the
// list of findings as a whole and diagnose one machine twice.
class TestDoctorChecks : public QObject
{
    Q_OBJECT

private slots:
    void port_data();
    void port() { checkFinding(Check::Port); }
    void adapter_data();
    void adapter() { checkFinding(Check::Adapter); }
    void access_data();
    void access();
    void inUse_data();
    void inUse() { checkFinding(Check::InUse); }
    void modemManager_data();
    void modemManager() { checkFinding(Check::ModemManager); }
    void brltty_data();
    void brltty() { checkFinding(Check::Brltty); }
    void latencyTimer_data();
    void latencyTimer() { checkFinding(Check::LatencyTimer); }
    void onBoardPort_data();
    void onBoardPort() { checkFinding(Check::OnBoardPort); }
    void missingPortStopsTheChecks();
    void adapterWithoutPort();

private:
    // Runs the row's set-up on a fresh machine, diagnoses COM1 and compares the check's finding.
    void checkFinding(Check check);
};

// QFETCH reads the current row by column name, so it works in this helper as it does in the slot.
// A failed check returns from this function only, which is enough as long as the slots do nothing
// after calling it.
void TestDoctorChecks::checkFinding(Check check)
{
    QFETCH(Setup, setup);
    QFETCH(int, verdict);
    QFETCH(QString, seen);
    QFETCH(QString, advice);
    FakeSystem system;
    setup(system);
    const QList<Finding> findings = diagnosePort(1, system.system());
    const std::optional<Finding> found = findingOf(findings, check);
    // Such a row passes only if the diagnosis has no finding of this check at all; an Ok finding
    // fails it too. The test of found inside the message keeps an empty optional from being read.
    if (verdict == NoFinding) {
        QVERIFY2(!found, qPrintable(found ? found->seen : QString()));
        return;
    }
    // A missing finding ends the function here, so the lines below may read through found.
    QVERIFY2(found,
             qPrintable(QStringLiteral("no finding of that check among %1").arg(findings.size())));
    // <dev> is the first port the set-up added, even when it added more: with ttyS0 and then
    // ttyUSB0 it means ttyS0, and the row has to spell the other as <root>/dev/ttyUSB0. Without
    // any port it falls back to ttyUSB0.
    const QString device = system.system().ports.isEmpty()
                               ? system.path("dev/ttyUSB0")
                               : system.system().ports.constFirst().path;
    // The text is taken by value because replace() changes the string it is called on. path("")
    // gives the folder without a slash at its end, so the rows write one after <root>.
    const auto expand = [&](QString text) {
        return text.replace(Dev, device).replace(QStringLiteral("<root>"), system.path(""));
    };
    // The texts come before the verdict because the first mismatch ends the test, and a differing
    // text tells more about what the doctor found than two differing numbers.
    QCOMPARE(found->seen, expand(seen));
    QCOMPARE(found->advice, expand(advice));
    QCOMPARE(int(found->verdict), verdict);
}

void TestDoctorChecks::port_data()
{
    addColumns();
    addRow(
        "listed, with its by-id name",
        [](FakeSystem &system) {
            system.addDevice("ttyUSB0", FakeSystem::ReadWriteOwnerAndGroup, true,
                             "FT232R USB UART");
            // The link leads to the very path the port is listed under; that is what ties the
            // by-id name to COM1.
            system.link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                        system.path("dev/ttyUSB0"));
        },
        ok,
        "COM1 is <dev> (FT232R USB UART), known as "
        "<root>/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0.");
    // No port is added here, so the list is empty and COM1 comes from the variable alone. The file
    // is written because the device has to exist; the next row leaves out just that step and
    // expects a problem.
    addRow(
        "named by its variable",
        [](FakeSystem &system) {
            system.write("dev/ttyUSB0", QByteArray());
            system.setVariable("OMBREL_COM1", system.path("dev/ttyUSB0"));
        },
        ok, "COM1 is <root>/dev/ttyUSB0.");
    addRow(
        "no such device",
        [](FakeSystem &system) { system.setVariable("OMBREL_COM1", system.path("dev/ttyUSB0")); },
        problem, "COM1 is <root>/dev/ttyUSB0, and there is no such device.",
        "Plug in the cable or its USB adapter, or choose the COM number it has: ombrel-cli ports "
        "lists them.");
}

void TestDoctorChecks::adapter_data()
{
    addColumns();
    // The returned set-up runs long after this call has ended, so it captures its arguments by
    // copy. The pointers stay valid because the rows pass string literals. An empty driver name
    // makes addUsbTty() leave out the driver link.
    const auto usb = [](const char *vendor, const char *product, const char *name,
                        const char *driver) {
        return [=](FakeSystem &system) {
            system.addAdapterDevice("ttyUSB0");
            system.addUsbTty("ttyUSB0", vendor, product, name, driver, "188:0");
        };
    };
    addRow("FTDI", usb("0403", "6001", "FT232R USB UART", "ftdi_sio"), ok,
           "<dev> is the USB serial adapter 0403:6001 \"FT232R USB UART\" by Maker, driver "
           "ftdi_sio (FTDI).");
    addRow("CH340", usb("1a86", "7523", "USB Serial", "ch341"), ok,
           "<dev> is the USB serial adapter 1a86:7523 \"USB Serial\" by Maker, driver ch341 "
           "(CH340/CH341).");
    addRow("PL2303", usb("067b", "2303", "USB-Serial Controller", "pl2303"), ok,
           "<dev> is the USB serial adapter 067b:2303 \"USB-Serial Controller\" by Maker, driver "
           "pl2303 (Prolific PL2303).");
    addRow("CP2102", usb("10c4", "ea60", "CP2102 USB to UART Bridge Controller", "cp210x"), ok,
           "<dev> is the USB serial adapter 10c4:ea60 \"CP2102 USB to UART Bridge Controller\" by "
           "Maker, driver cp210x (Silicon Labs CP210x).");
    addRow("another driver", usb("1234", "5678", "Gadget", "usbserial_generic"), note,
           "<dev> is the USB device 1234:5678 \"Gadget\" by Maker, driver usbserial_generic, which "
           "is not one of the usual serial adapter drivers (cdc_acm, ch341, cp210x, ftdi_sio, "
           "pl2303).",
           "If the line stays silent, try an adapter with an FTDI, CH340, PL2303 or CP210x "
           "chip.");
    // The ids and name are those of the CH340 row; only the driver link is missing, so that alone
    // turns ok into a problem.
    addRow("no driver bound", usb("1a86", "7523", "USB Serial", ""), problem,
           "No driver is bound to <dev>.",
           "Plug the adapter in again; if that does not help, it needs a driver this system does "
           "not have.");
    addRow(
        "the board's own port",
        [](FakeSystem &system) {
            system.addDevice("ttyS0", FakeSystem::ReadWriteOwnerAndGroup, false);
            system.addOnBoardTty("ttyS0", 4);
        },
        ok, "<dev> is a serial port of the computer itself (driver serial).");
    addRow(
        "a port name without hardware",
        [](FakeSystem &system) {
            system.addDevice("ttyS0", FakeSystem::ReadWriteOwnerAndGroup, false);
            // The only difference from the row before is the UART type, 0 instead of 4. The device
            // file and the driver link are there in both, so neither may be taken as proof of
            // hardware.
            system.addOnBoardTty("ttyS0", 0);
        },
        problem, "<dev> is only a name: the kernel found no serial port hardware behind it.",
        "Plug in the cable's USB adapter, or choose the COM number of a port there is: "
        "ombrel-cli ports lists them.");
    // The device file and the port entry exist, but addUsbTty() is not called, so class/tty is
    // empty. Not knowing the adapter is worth a note, not a problem.
    addRow(
        "not a port the kernel lists",
        [](FakeSystem &system) { system.addAdapterDevice("ttyUSB0"); }, note,
        "The kernel lists no serial port hardware for <dev>, so there is nothing to say about its "
        "adapter.");
}

// This table has its own columns because access() builds the device and the asking user from plain
// numbers instead of running a set-up. The u suffixes matter: the values must be uint, as the
// columns are.
void TestDoctorChecks::access_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<bool>("inGroupNow");
    QTest::addColumn<bool>("listedInGroup");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("advice");

    // This is the uid the tests run under, which the made-up passwd file calls root. It need not
    // be 0; the row named "root" asks with a real uid 0 and so does not depend on who runs the
    // tests.
    const uint root = geteuid();
    const uint fitter = FakeSystem::FitterUid;
    const QString dialout =
        QStringLiteral("<dev> belongs to root and the group dialout (rw-rw----)");
    QTest::newRow("root") << root << 0660u << 0u << false << false << ok
                          << dialout + ": you run as root, who may open any device." << QString();
    QTest::newRow("owner") << fitter << 0600u << fitter << false << false << ok
                           << "<dev> belongs to fitter and the group dialout (rw-------): it is "
                              "yours."
                           << QString();
    QTest::newRow("everyone") << root << 0666u << fitter << false << false << ok
                              << "<dev> belongs to root and the group dialout (rw-rw-rw-): "
                                 "everyone may open it."
                              << QString();
    QTest::newRow("in the group") << root << 0660u << fitter << true << true << ok
                                  << dialout + ": you are in that group." << QString();
    // The group file lists fitter, but the running login lacks the group. This differs from the
    // next row only in listedInGroup, and the advice changes with it: log in again here, join the
    // group there.
    QTest::newRow("joined, not in this login")
        << root << 0660u << fitter << false << true << problem
        << dialout + ": you are in the group dialout, but not in this login yet."
        << "Log out and log in again: a group counts from the next login. Until then, newgrp "
           "dialout starts a shell that has it.";
    QTest::newRow("not in the group")
        << root << 0660u << fitter << false << false << problem
        << dialout + ": only members of dialout may open it, and you are not one."
        << "Add yourself to the group with sudo usermod -aG dialout \"$USER\", then log out and "
           "log in again.";
    // The user has the group both now and in the file, yet mode 0600 gives the group no bits
    // (rw-------, against rw-rw---- for 0660). So the advice must not be to join the group.
    QTest::newRow("owner only") << root << 0600u << fitter << true << true << problem
                                << "<dev> belongs to root and the group dialout (rw-------): only "
                                   "its owner, root, may open it."
                                << "Ask whoever looks after this computer to let you use the "
                                   "device; joining its group would not help.";
}

// The device's owner and mode come as stat() gives them; who asks and the group file are the
// made-up machine's.
void TestDoctorChecks::access()
{
    QFETCH(uint, owner);
    QFETCH(uint, mode);
    QFETCH(uint, uid);
    QFETCH(bool, inGroupNow);
    QFETCH(bool, listedInGroup);
    QFETCH(int, verdict);
    QFETCH(QString, seen);
    QFETCH(QString, advice);
    FakeSystem system;
    if (listedInGroup)
        system.setDialoutMembers({"fitter"});
    ProcessIdentity who = system.identity();
    who.uid = uid;
    // getegid() is the number the made-up group file gives dialout. Adding it here changes only
    // what the login has, while setDialoutMembers() changes only what the file says, so a row can
    // set the two apart.
    if (inGroupNow)
        who.groups << getegid();
    // The node is filled in by hand because giving a real file to another owner takes root's
    // rights. Nothing on disk has to match it.
    DeviceNode node;
    node.path = Dev;
    node.exists = true;
    node.uid = owner;
    node.gid = getegid();
    node.mode = mode;
    const Finding found = accessFinding(node, who, system.system().roots);
    QCOMPARE(found.check, Check::Access);
    QCOMPARE(found.seen, seen);
    QCOMPARE(found.advice, advice);
    QCOMPARE(int(found.verdict), verdict);
}

void TestDoctorChecks::inUse_data()
{
    addColumns();
    addRow(
        "nobody holds it",
        [](FakeSystem &system) {
            heldCh340(system);
            system.write("other", QByteArray());
            system.addProcess(100, "bash", {system.path("other")});
        },
        ok, "No other program has <dev> open.");
    addRow(
        "a serial monitor holds it",
        [](FakeSystem &system) {
            heldCh340(system);
            // The device is the second open file, fd 1, after an unrelated one, so looking at a
            // process's first open file would not be enough.
            system.addProcess(4242, "minicom", {system.path("other"), system.path("dev/ttyUSB0")});
        },
        problem, "minicom (process 4242) has <dev> open.",
        "Close that program, or end it with kill 4242: two programs on one line take each "
        "other's bytes.");
    addRow(
        "two hold it",
        [](FakeSystem &system) {
            heldCh340(system);
            system.addProcess(4242, "minicom", {system.path("dev/ttyUSB0")});
            system.addProcess(4300, "ombrel", {system.path("dev/ttyUSB0")});
        },
        problem, "minicom (process 4242), ombrel (process 4300) have <dev> open.",
        "Close that program, or end it with kill 4242 4300: two programs on one line take each "
        "other's bytes.");
    addRow(
        "held under another name",
        [](FakeSystem &system) {
            // The process's link names the by-id path, which leads to dev/ttyUSB0 and from there
            // to /dev/null. The program is expected to be found although it never used the name in
            // <dev>.
            heldCh340(system);
            system.link("dev/serial/by-id/usb-1a86_USB_Serial-if00-port0",
                        system.path("dev/ttyUSB0"));
            system.addProcess(4242, "screen",
                              {system.path("dev/serial/by-id/usb-1a86_USB_Serial-if00-port0")});
        },
        problem, "screen (process 4242) has <dev> open.",
        "Close that program, or end it with kill 4242: two programs on one line take each "
        "other's bytes.");
    // Root looks at every process; another user only counts those it may not.
    const bool root = geteuid() == 0;
    addRow(
        "held by a program not looked at",
        [](FakeSystem &system) {
            heldCh340(system);
            system.addProcess(4242, "minicom", {system.path("dev/ttyUSB0")});
            // This must follow addProcess(), which makes the fd folder and its links; afterwards
            // the folder can no longer be listed or written without root's rights. The process's
            // name in comm stays readable.
            system.closeProcess(4242);
        },
        root ? problem : ok,
        root ? "minicom (process 4242) has <dev> open."
             : "No other program has <dev> open. (1 programs of other users could not be looked "
               "at; run as root to see them too.)",
        root ? "Close that program, or end it with kill 4242: two programs on one line take each "
               "other's bytes."
             : "");
    addRow(
        "only by the program that asks",
        [](FakeSystem &system) {
            heldCh340(system);
            // The made-up identity has pid 1 by default. Setting it to 77 makes the process added
            // next the asking program itself, whose own hold on the device must not count.
            system.identity().pid = 77;
            system.addProcess(77, "ombrel-cli", {system.path("dev/ttyUSB0")});
        },
        ok, "No other program has <dev> open.");
}

void TestDoctorChecks::modemManager_data()
{
    addColumns();
    const QString advice = QStringLiteral(
        "Put this line in /etc/udev/rules.d/99-ombrel.rules: ATTRS{idVendor}==\"1a86\", "
        "ATTRS{idProduct}==\"7523\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", then run sudo udevadm "
        "control --reload and plug the adapter in again.");
    const QString probes = QStringLiteral(
        "ModemManager is running, and nothing tells it to leave this adapter alone: it may send "
        "AT commands to the unit and hold the port for seconds after the adapter is plugged in.");
    addRow(
        "not running",
        [](FakeSystem &system) {
            ch340(system);
            system.addProcess(300, "NetworkManager");
        },
        ok, "ModemManager is not running.");
    addRow(
        "running, told to leave it alone",
        [](FakeSystem &system) {
            ch340(system);
            system.addProcess(300, "ModemManager");
            // The file name is c and the tty's device number, 188:0 as ch340() sets it. The next
            // row keeps the file but drops the IGNORE line, and the one after has that line under
            // 188:1, another device; both expect the problem.
            system.write("run/udev/data/c188:0",
                         QByteArray("I:123\nE:ID_MM_CANDIDATE=1\nE:ID_MM_DEVICE_IGNORE=1\n"));
        },
        ok, "ModemManager is running, and udev tells it to leave this adapter alone.");
    addRow(
        "running, nothing said",
        [](FakeSystem &system) {
            ch340(system);
            system.addProcess(300, "ModemManager");
            system.write("run/udev/data/c188:0", QByteArray("I:123\nE:ID_MM_CANDIDATE=1\n"));
        },
        problem, probes, advice);
    addRow(
        "running, another device left alone",
        [](FakeSystem &system) {
            ch340(system);
            system.addProcess(300, "ModemManager");
            system.write("run/udev/data/c188:1", QByteArray("E:ID_MM_DEVICE_IGNORE=1\n"));
        },
        problem, probes, advice);
    // ModemManager runs here too, but the port is no USB adapter, so the check is expected to stay
    // silent instead of reporting ok.
    addRow(
        "running, the board's own port",
        [](FakeSystem &system) {
            system.addDevice("ttyS0", FakeSystem::ReadWriteOwnerAndGroup, false);
            system.addOnBoardTty("ttyS0", 4);
            system.addProcess(300, "ModemManager");
        },
        NoFinding);
}

void TestDoctorChecks::brltty_data()
{
    addColumns();
    // The form of brltty's own rules, and one matching by attributes.
    const QByteArray byProduct =
        "# Device: 1A86:7523\n"
        "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
        "GOTO=\"brltty_usb_run\"\n";
    const QByteArray otherIds = "ENV{PRODUCT}==\"1c71/c005/*\", GOTO=\"brltty_usb_run\"\n";
    const QString takes = QStringLiteral(
        "brltty is installed, and its udev rule in %1 takes this adapter (1a86:7523) for a "
        "braille display: the port vanishes right after the adapter is plugged in.");
    const QString narrowRule = QStringLiteral(
        "Keep brltty, a blind user's screen reader, and stop only this rule: copy %1 to "
        "/etc/udev/rules.d/, put a # before its lines for 1a86:7523 there, run sudo udevadm "
        "control --reload and plug the adapter in again.");
    // These paths still hold the <root> mark when they are put into the texts with arg();
    // checkFinding() replaces it afterwards, together with any other in the text.
    const QString usrLib = QStringLiteral("<root>/usr/lib/udev/rules.d/85-brltty.rules");
    const QString lib = QStringLiteral("<root>/lib/udev/rules.d/85-brltty.rules");

    addRow("not installed", ch340, ok, "brltty, the braille display reader, is not installed.");
    // The set-ups below capture by copy because they use this function's local strings and run
    // only after it has returned.
    addRow(
        "installed, other adapters",
        [=](FakeSystem &system) {
            ch340(system);
            system.write("usr/lib/udev/rules.d/85-brltty.rules", otherIds);
        },
        ok, "brltty is installed, and its udev rules leave this adapter (1a86:7523) alone.");
    addRow(
        "installed, takes this adapter",
        [=](FakeSystem &system) {
            ch340(system);
            // The rule for another device comes first, so the search has to go on past a rule that
            // does not match to find the one that does.
            system.write("usr/lib/udev/rules.d/85-brltty.rules", otherIds + byProduct);
        },
        problem, takes.arg(usrLib), narrowRule.arg(usrLib));
    addRow(
        "takes it by its attributes",
        [=](FakeSystem &system) {
            ch340(system);
            system.write("lib/udev/rules.d/90-brltty-device.rules",
                         QByteArray("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"1a86\", "
                                    "ATTRS{idProduct}==\"7523\", RUN+=\"brltty\"\n"));
        },
        problem, takes.arg(QStringLiteral("<root>/lib/udev/rules.d/90-brltty-device.rules")),
        narrowRule.arg(QStringLiteral("<root>/lib/udev/rules.d/90-brltty-device.rules")));
    addRow(
        "the rule put out of use",
        [=](FakeSystem &system) {
            ch340(system);
            system.write("lib/udev/rules.d/85-brltty.rules", byProduct);
            // split() gives the comment line at index 0 and the rule at index 1, so this writes
            // the rule behind a #. A file in etc takes the place of the one with the same name in
            // lib, as udev has it; the next row leaves it out, and the lib rule counts again.
            system.write("etc/udev/rules.d/85-brltty.rules", "#" + byProduct.split('\n')[1]);
        },
        ok, "brltty is installed, and its udev rules leave this adapter (1a86:7523) alone.");
    addRow(
        "the same file, not put out of use",
        [=](FakeSystem &system) {
            ch340(system);
            system.write("lib/udev/rules.d/85-brltty.rules", byProduct);
        },
        problem, takes.arg(lib), narrowRule.arg(lib));
}

void TestDoctorChecks::latencyTimer_data()
{
    addColumns();
    // A latency of 0 stands for a machine without the latency_timer file, not for a timer set to
    // 0.
    const auto ftdi = [](int latency) {
        return [=](FakeSystem &system) {
            system.addAdapterDevice("ttyUSB0");
            system.addUsbTty("ttyUSB0", "0403", "6001", "FT232R USB UART", "ftdi_sio", "188:0");
            if (latency > 0)
                system.setLatencyTimer("ttyUSB0", latency);
        };
    };
    const QString timer = QStringLiteral("<root>/sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
    addRow("no latency timer", ftdi(0), NoFinding);
    addRow("the default", ftdi(16), note,
           "The FTDI adapter holds the bytes it receives up to 16 ms (its latency timer) before "
           "passing them on.",
           "Nothing to do: the unit's answers have 200 ms. To pass bytes on sooner: echo 1 | sudo "
           "tee " +
               timer);
    // This is the limit itself: a timer of 200 ms equals the 200 ms an answer has, and equal
    // already counts as too late. The default of 16 ms is well below it and gives only a note.
    addRow("as long as an answer has", ftdi(200), problem,
           "The FTDI adapter holds the bytes it receives up to 200 ms (its latency timer) before "
           "passing them on. The unit's answer to a poll is read 200 ms after the poll, so it "
           "may come too late.",
           "Set it to 16 ms: echo 16 | sudo tee " + timer);
}

void TestDoctorChecks::onBoardPort_data()
{
    addColumns();
    // The order of adding decides the numbers: the first port is COM1, the second COM2. With
    // (false, true) the board's ttyS0 is COM1 and the adapter COM2, the one combination of the
    // three that gives a problem.
    const auto ports = [](bool firstIsAdapter, bool adapterToo) {
        return [=](FakeSystem &system) {
            system.addDevice(firstIsAdapter ? "ttyUSB1" : "ttyS0",
                             FakeSystem::ReadWriteOwnerAndGroup, firstIsAdapter);
            if (adapterToo)
                system.addDevice("ttyUSB0", FakeSystem::ReadWriteOwnerAndGroup, true,
                                 "FT232R USB UART");
        };
    };
    addRow("COM1 on the board, the adapter COM2", ports(false, true), problem,
           "COM1 is a serial port of the computer itself, <dev>, while the USB adapter \"FT232R "
           "USB UART\" (<root>/dev/ttyUSB0) is COM2.",
           "If the unit's cable is on the adapter, choose COM2 (ombrel-cli --port 2, or Options, "
           "Com Ports in the window).");
    addRow("COM1 on the board, no adapter", ports(false, false), NoFinding);
    addRow("COM1 an adapter", ports(true, true), NoFinding);
    addRow(
        "COM1 named by its variable",
        [=](FakeSystem &system) {
            // The same ports as in the first row, which expects a problem. Here the variable names
            // ttyS0 outright, so COM1 was chosen on purpose and no finding is expected.
            ports(false, true)(system);
            system.setVariable("OMBREL_COM1", system.path("dev/ttyS0"));
        },
        NoFinding);
}

// Past a COM number with no device, nothing else is looked at.
void TestDoctorChecks::missingPortStopsTheChecks()
{
    FakeSystem system;
    system.setVariable("OMBREL_COM1", system.path("dev/ttyUSB0"));
    // On a machine with a port this process would bring a ModemManager finding, so the single
    // finding below shows that the later checks did not run.
    system.addProcess(300, "ModemManager");
    const QList<Finding> findings = diagnosePort(1, system.system());
    QCOMPARE(findings.size(), 1);
    QVERIFY(portMissing(findings));
    QVERIFY(hasProblem(findings));

    ch340(system);
    // An empty value reads the same as a variable that was never set, so COM1 comes from the port
    // list again, where ch340() has just put the adapter.
    system.setVariable("OMBREL_COM1", QString());
    QVERIFY(!portMissing(diagnosePort(1, system.system())));
}

// The device is not there, but a CH340 is plugged in without a tty, and brltty's rule takes it;
// an FTDI adapter with its port is no such adapter.
void TestDoctorChecks::adapterWithoutPort()
{
    FakeSystem system;
    system.setVariable("OMBREL_COM1", system.path("dev/ttyUSB0"));
    // The adapter sits at 1-2 because addUsbTty() puts its device at 1-1, which the FTDI adapter
    // below takes. Inside this test the string hides the function ch340().
    const QString ch340 = "sys/devices/pci0000:00/usb1/1-2";
    system.write(ch340 + "/idVendor", QByteArray("1a86\n"));
    system.write(ch340 + "/idProduct", QByteArray("7523\n"));
    system.write(ch340 + "/product", QByteArray("USB Serial\n"));
    QDir().mkpath(system.path(ch340 + "/1-2:1.0"));
    system.link("sys/bus/usb/devices/1-2", system.path(ch340));
    // The interface is listed like the device, but its folder is empty: no tty below it is what
    // marks an adapter without a port. addUsbTty() makes no links in bus/usb/devices, so the FTDI
    // device gets its own below.
    system.link("sys/bus/usb/devices/1-2:1.0", system.path(ch340 + "/1-2:1.0"));
    system.addUsbTty("ttyUSB1", "0403", "6001", "FT232R USB UART", "ftdi_sio", "188:1");
    system.link("sys/bus/usb/devices/1-1", system.path("sys/devices/pci0000:00/usb1/1-1"));
    system.write("usr/lib/udev/rules.d/85-brltty.rules",
                 QByteArray("ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n"));

    const QList<Finding> findings = diagnosePort(1, system.system());
    // The three are the missing port, the CH340 without a port and brltty's rule, in that order,
    // which the indexes below rely on. The FTDI adapter must add none.
    QCOMPARE(findings.size(), 3);
    QVERIFY(portMissing(findings));
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    QCOMPARE(findings[1],
             (Finding{Check::Adapter, Verdict::Problem,
                      "The USB serial adapter 1a86:7523 \"USB Serial\" is plugged in, but the "
                      "kernel made no serial port of it.",
                      "Plug it in again. If its port comes and goes at once, another program "
                      "takes the adapter from its driver, as a brltty rule does; if it never "
                      "comes, this system lacks its driver."}));
    QCOMPARE(findings[2].check, Check::Brltty);
    QCOMPARE(findings[2].verdict, Verdict::Problem);

    // Now the CH340 has a tty below its interface, so its finding and brltty's both go, though the
    // rule file is still there. The one left is the missing port, since the variable still names a
    // device file that was never made.
    system.write(ch340 + "/1-2:1.0/ttyUSB0/tty/ttyUSB0/dev", QByteArray("188:0\n"));
    QCOMPARE(diagnosePort(1, system.system()).size(), 1);
}

// The tests need an event loop at most and no window, so they run without a display.
QTEST_GUILESS_MAIN(TestDoctorChecks)
#include "test_doctorchecks.moc"
