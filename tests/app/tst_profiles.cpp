// Device profiles: saving the map of the checked devices with their description files, the
// map on disk never moved, written or removed by a save (nor a "~map.xml" beside it), loading a
// profile into a working directory (only the map and device files), and the File menu entries
// with their dialogs and boxes.
#include "common/fileanswers.h"
#include "common/qtmessages.h"
#include "common/tarpeers.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "model/treeitem.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

using testsupport::filesBelow;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Both paths are relative, so they name files below the current working directory. init() points
// that at the case's own folder, and the same text also serves as a key into the maps that
// filesBelow() returns.
const QString kMap = QStringLiteral("resources/maps/map.xml");
const QString kMapAside = QStringLiteral("resources/maps/~map.xml");

// The member names of an archive, in order, as GNU tar lists them.
QStringList membersOf(const QString &archive)
{
    // If tar fails, its error text becomes the only list entry, so a comparison with the expected
    // names fails and shows what tar said instead of an empty list.
    const testsupport::ToolRun run = testsupport::gnuTar({QStringLiteral("-tf"), archive});
    if (!run.ok())
        return {QStringLiteral("tar failed: ") + QString::fromUtf8(run.err)};
    return QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
}

// The bytes of the member `name` of an archive, as GNU tar extracts them.
QByteArray memberOf(const QString &archive, const QString &name)
{
    // The -O option makes tar write the member to its standard output, so reading a member leaves
    // no extracted file in the folder under test. A failed run yields text no map would match.
    const testsupport::ToolRun run = testsupport::gnuTar({QStringLiteral("-xOf"), archive, name});
    return run.ok() ? run.out : "tar failed: " + run.err;
}

// Records what happens to the entries of a folder (created, written, moved, removed, changed
// attributes) from its construction until names() is asked.
class FolderEvents
{
public:
    // Without IN_NONBLOCK the read in names() would wait for an event when there are none, which
    // is just the outcome the save case hopes for. IN_CLOEXEC keeps the descriptor out of programs
    // started meanwhile, such as tar.
    explicit FolderEvents(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // If inotify could not be started, m_watch keeps its -1 and isValid() reports it. The mask
        // leaves out opening and reading, so a save may read the map without leaving an event. The
        // watch covers the folder and its direct entries, not what lies in sub-folders.
        if (m_fd >= 0) {
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
                                            | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB);
        }
    }
    ~FolderEvents()
    {
        // Closing the descriptor also drops the watch that belongs to it, so m_watch needs no
        // removal of its own.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }

    // The names the events so far were about, in order (the folder itself as ".").
    QStringList names()
    {
        // Reading takes the events out of the kernel's queue, so a second call returns only what
        // happened after the first. One change can put the same name in the list several times,
        // for example once for creating, once for writing and once for closing.
        QStringList out;
        // The bytes are read as inotify_event records, so the buffer needs that type's alignment.
        // It must also hold at least one whole event with the longest file name, or the read
        // fails; 4096 bytes leave room for many.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // On the non-blocking descriptor an empty queue makes read() return -1, which is the
            // normal way out of the loop.
            if (n <= 0)
                return out;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                out << (event->len > 0 ? QFile::decodeName(event->name) : QStringLiteral("."));
                // Events vary in length: len counts the name with its terminating and padding zero
                // bytes, and is 0 for an event on the folder itself. For "map.xml" the kernel pads
                // the name to 16 bytes, so the step is 16 + 16 = 32. Stepping by the struct size
                // alone would land inside the name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// The map on disk as it stands when the archive writer reports the archive saved, that is while
// the profile's archive is written, before the save has returned.
class MapAtArchiveTime
{
public:
    MapAtArchiveTime()
    {
        // A Qt message handler is a plain function without an object, so the results live in
        // static members. They are cleared here, before the handler is installed, so that nothing
        // from an earlier instance is counted. For the same reason only one instance may exist at
        // a time.
        s_reports = 0;
        s_absent = false;
        s_map.clear();
        s_previous = qInstallMessageHandler(&MapAtArchiveTime::handler);
    }
    // This puts back the handler found at construction, so instances and other handlers must be
    // undone in the reverse order of their installation. The using case gives the object a block
    // of its own for this.
    ~MapAtArchiveTime() { qInstallMessageHandler(s_previous); }
    MapAtArchiveTime(const MapAtArchiveTime &) = delete;
    MapAtArchiveTime &operator=(const MapAtArchiveTime &) = delete;

    int reports() const { return s_reports; }
    bool absent() const { return s_absent; }
    QByteArray map() const { return s_map; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Qt calls the handler directly from the logging call, so the map is read while
        // saveProfileToFile() is still running. A map that was moved away and put back before the
        // return would be seen as absent here, which a check after the save cannot show.
        if (text.startsWith(QLatin1String("Device profile saved successfully"))) {
            ++s_reports;
            s_absent = !QFileInfo::exists(kMap);
            s_map = readFile(kMap);
        }
        // Handing the text on keeps the test framework's own handling of messages, such as
        // expected warnings, working while this handler is installed.
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_reports = 0;
    static inline bool s_absent = false;
    static inline QByteArray s_map;
};

// The device item of the tree whose text holds `model`.
QModelIndex deviceIndex(TreeModel &tree, const QString &model)
{
    // The search goes down the whole tree and stops at the first hit. Including the parentheses
    // keeps "CAM-5M" from matching an item that merely ends in those letters. With no hit the list
    // is empty and value(0) gives an invalid index.
    const QModelIndexList found = tree.match(tree.index(0, 0), Qt::DisplayRole,
                                             QStringLiteral("(%1)").arg(model), 1,
                                             Qt::MatchEndsWith | Qt::MatchRecursive);
    return found.value(0);
}

// Builds the smallest map the cases need: one system, one module, one device. The model fills %1
// and the name %2, the reverse of the parameter order. Escaping keeps the XML well formed, and the
// two-argument arg() replaces both places in one pass, so a percent sign in the model is not taken
// for a place marker.
QByteArray mapWithDevice(const QString &name, const QString &model)
{
    return QStringLiteral("<Korvel><KorvelName>S</KorvelName><CenterAddr>1</CenterAddr>"
                          "<System><SysName>Sys</SysName><Module><ModName>Mod</ModName>"
                          "<Device><DevModel>%1</DevModel><DevName>%2</DevName>"
                          "<DevAddress>0x30</DevAddress></Device></Module></System></Korvel>")
        .arg(model.toHtmlEscaped(), name.toHtmlEscaped())
        .toUtf8();
}

// Answers modal widgets as they show, one handler each, in order.
class ModalAnswers
{
public:
    explicit ModalAnswers(QList<std::function<void(QWidget *)>> handlers)
        : m_handlers(std::move(handlers))
    {
        // A modal box holds its caller in a nested event loop, so the test cannot answer it after
        // trigger() returns. The timer keeps firing inside that loop, which is why this object has
        // to exist before the action is triggered.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (m_handlers.isEmpty()) {
                w->close();  // not expected: the test fails on left() or its own checks
                return;
            }
            // The handler leaves the list before it runs, so each one answers a single widget and
            // left() counts the boxes that have not shown up yet.
            m_handlers.takeFirst()(w);
        });
        m_timer.start(10);
    }
    int left() const { return m_handlers.size(); }

private:
    QList<std::function<void(QWidget *)>> m_handlers;
    QTimer m_timer;
};

// True when every question asked was the profile question of `kind` with `caption`: a "*.tar"
// file, no start folder, the main window as parent.
bool profileQuestions(const QList<FileQuestion> &questions, FileQuestion::Kind kind,
                      const QString &caption, QWidget *window)
{
    // An empty list passes, so the callers compare the number of questions separately before they
    // rely on this.
    for (const FileQuestion &q : questions) {
        if (q.kind != kind || q.caption != caption || q.filter != QStringLiteral("*.tar")
            || !q.start.isEmpty() || q.parent != window)
            return false;
    }
    return true;
}

std::function<void(QWidget *)> messageBox(QMessageBox::Icon icon, const QString &informative,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton press)
{
    // The returned handler runs later, from the timer in ModalAnswers, so it captures the expected
    // values by copy. A failing check inside it records the failure and leaves only the handler,
    // not the test case.
    return [=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        // Close the box however the checks end, so the operation does not wait for ever.
        QAbstractButton *button = box->button(press);
        // The guard runs on each way out, early returns of the failing checks below included. If
        // the box lacks the button to press, it is rejected instead, so trigger() in the test
        // still returns.
        auto finish = qScopeGuard([box, button] {
            if (button)
                button->click();
            else
                box->reject();
        });
        QVERIFY(!box->parent());
        QCOMPARE(box->text(), QStringLiteral("Loading profile"));
        QCOMPARE(box->icon(), icon);
        QCOMPARE(box->informativeText(), informative);
        QCOMPARE(box->standardButtons(), buttons);
        // Only a box that offers Cancel has this rule: Cancel must be the default, so that
        // pressing Enter by habit does not replace the map and device files.
        if (buttons & QMessageBox::Cancel)
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
    };
}

QAction *fileMenuEntry(MainWindow &window, const QString &text)
{
    // Both texts are compared exactly, so the ampersand of the menu's mnemonic and the three dots
    // of an entry belong to the text that is looked for.
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("&File"))
            continue;
        for (QAction *a : menu->menu()->actions()) {
            if (a->text() == text)
                return a;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each case, so every row gets
// its own working folder, temporary folder and window. The cases call openWindow() themselves,
// since some supply their own map. They then change the tree or the files, take a snapshot, save
// or load, and compare with the snapshot.
class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveThenLoadIntoAnEmptyDirectory();
    void aSaveWarnsOfNothing();
    void deviceModelFromItemText_data();
    void deviceModelFromItemText();
    void refusedModelChangesNothing_data();
    void refusedModelChangesNothing();
    void theMapOnDiskIsNeverTouched_data();
    void theMapOnDiskIsNeverTouched();
    void aMapLeftAsideIsKeptAndNamed_data();
    void aMapLeftAsideIsKeptAndNamed();
    void failedSaveChangesNoResource_data();
    void failedSaveChangesNoResource();
    void loadTakesOnlyProfileMembers_data();
    void loadTakesOnlyProfileMembers();
    void menuEntriesAskFirst();
    void savedProfileIsListedForLoading_data();
    void savedProfileIsListedForLoading();

private:
    // A window on the sample resources in a folder of the case's own, the working directory.
    void openWindow(const QByteArray &map = QByteArray());

    // The working directory the program started in, kept so that cleanup() can return to it
    // wherever a case has moved.
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The system's temporary folder while a case runs: what a save makes there must be gone
    // when it returns.
    std::unique_ptr<QTemporaryDir> m_scratch;
    // The value of TMPDIR before the first case. It is null if the variable was not set, which
    // cleanup() uses to choose between unsetting and restoring it.
    QByteArray m_tmpdir;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProfiles::initTestCase()
{
    m_home = QDir::currentPath();
    m_tmpdir = qgetenv("TMPDIR");
}

void TestProfiles::init()
{
    // Assigning the new folder deletes the one of the case before. That works because cleanup()
    // has already closed the window and left the folder.
    m_dir = std::make_unique<QTemporaryDir>(m_home + QStringLiteral("/caseXXXXXX"));
    QVERIFY(m_dir->isValid());
    m_scratch = std::make_unique<QTemporaryDir>(m_home + QStringLiteral("/tmpXXXXXX"));
    QVERIFY(m_scratch->isValid());
    // Qt takes its temporary path from TMPDIR on Unix, so scratch files a save makes there land in
    // a folder that starts out empty and can be listed afterwards.
    qputenv("TMPDIR", QFile::encodeName(m_scratch->path()));
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestProfiles::cleanup()
{
    // The window goes first, while the working directory is still the case's folder, so relative
    // paths used during its shutdown do not reach into m_home.
    m_fixture.reset();
    QDir::setCurrent(m_home);
    if (m_tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmpdir);
}

void TestProfiles::openWindow(const QByteArray &map)
{
    QVERIFY(testsupport::copySampleResources());
    // The case's map has to replace the sample's before the fixture is built, because the tree
    // takes its devices from the map on disk at that point.
    if (!map.isEmpty()) {
        QVERIFY(writeFile(kMap, map));
    }
    m_fixture = std::make_unique<WindowFixture>();
}

void TestProfiles::saveThenLoadIntoAnEmptyDirectory()
{
    openWindow();
    TreeModel &tree = *m_fixture->treeModel;
    // The camera off, the computer partly on.
    QVERIFY(tree.setData(deviceIndex(tree, "CAM-5M"), Qt::Unchecked, Qt::CheckStateRole));
    // One entry below the computer is switched off and the device itself is marked partly checked,
    // directly in the item. The archive must still contain OBC-32.xml: only a device that is fully
    // off is left out.
    const QModelIndex obc = deviceIndex(tree, "OBC-32");
    QVERIFY(tree.setData(tree.index(0, 0, obc), Qt::Unchecked, Qt::CheckStateRole));
    static_cast<TreeItem *>(obc.internalPointer())->validRxAddress = Qt::PartiallyChecked;
    const QByteArray mapBefore = readFile(kMap);

    QVERIFY(m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
    QCOMPARE(readFile(kMap), mapBefore);
    // The map, then the devices of every module in tree order.
    QCOMPARE(membersOf(QStringLiteral("p.tar")),
             (QStringList{"./resources/maps/map.xml", "./resources/devices/PCU-3.xml",
                          "./resources/devices/OBC-32.xml", "./resources/devices/UHF-TRX.xml",
                          "./resources/devices/ADCS-1.xml"}));

    // The archive is loaded in a fresh folder, so what filesBelow() finds there was written by the
    // load. The keys come out sorted by path, not in archive order, which is why ADCS-1 stands
    // first here and last in the archive listing above.
    QVERIFY(QDir().mkdir(QStringLiteral("empty")));
    QVERIFY(QDir::setCurrent(QStringLiteral("empty")));
    QVERIFY(m_fixture->window->loadProfileFromFile(QStringLiteral("../p.tar")));
    const QMap<QString, QByteArray> loaded = filesBelow(QStringLiteral("."));
    QCOMPARE(loaded.keys(),
             (QStringList{"resources/devices/ADCS-1.xml", "resources/devices/OBC-32.xml",
                          "resources/devices/PCU-3.xml",
                          "resources/devices/UHF-TRX.xml", "resources/maps/map.xml"}));
    for (const char *device : {"ADCS-1", "OBC-32", "PCU-3", "UHF-TRX"}) {
        const QString file = QStringLiteral("resources/devices/%1.xml").arg(device);
        QCOMPARE(loaded.value(file), readFile(QStringLiteral("../") + file));
    }
    // The profile's map is the tree's, without the device that was off.
    const QByteArray map = loaded.value(kMap);
    QVERIFY(map.contains("<DevModel>OBC-32</DevModel>"));
    QVERIFY(!map.contains("CAM-5M"));
}

void TestProfiles::aSaveWarnsOfNothing()
{
    openWindow();
    // The collector must exist before the save starts. The exact information text matters beyond
    // this case, since MapAtArchiveTime recognises the moment of the archive by its beginning.
    QtMessages messages;
    QVERIFY(m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
    QCOMPARE(messages.texts(QtWarningMsg), QStringList());
    QCOMPARE(messages.texts(QtCriticalMsg), QStringList());
    QCOMPARE(messages.texts(QtInfoMsg),
             QStringList{QStringLiteral("Device profile saved successfully to p.tar")});
}

// The expected files fit one rule: the model is what stands between the last opening parenthesis
// of the item text and the next closing one. "A)B" shown as "(A)B)" gives "A", "(Q" shown as
// "((Q)" gives "Q", and "x(" shown as "(x()" gives an empty model, hence no device member.
void TestProfiles::deviceModelFromItemText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");  // empty: no device member
    QTest::newRow("model in parentheses") << "Unit" << "M1" << "M1";
    QTest::newRow("of two parenthesised parts the last") << "Cam (spare)" << "M2" << "M2";
    QTest::newRow("a \")\" in the model") << "Unit" << "A)B" << "A";
    QTest::newRow("a \"(\" in the model") << "Unit" << "(Q" << "Q";
    QTest::newRow("empty model") << "Unit" << "" << "";
    QTest::newRow("model ending in \"(\"") << "Unit" << "x(" << "";
}

void TestProfiles::deviceModelFromItemText()
{
    QFETCH(QString, name);
    QFETCH(QString, model);
    QFETCH(QString, file);
    openWindow(mapWithDevice(name, model));
    // A device file that is named but missing makes the save fail, so the rows that expect a
    // device member need the file to exist under the shortened name.
    if (!file.isEmpty())
        QVERIFY(writeFile(QStringLiteral("resources/devices/%1.xml").arg(file), "device"));

    QVERIFY(m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
    QStringList expected{QStringLiteral("./resources/maps/map.xml")};
    if (!file.isEmpty())
        expected << QStringLiteral("./resources/devices/%1.xml").arg(file);
    QCOMPARE(membersOf(QStringLiteral("p.tar")), expected);
}

void TestProfiles::refusedModelChangesNothing_data()
{
    QTest::addColumn<QString>("model");
    // The sub-folder row would stay below the devices folder and is refused all the same: a model
    // has to be a plain file name, not a path.
    QTest::newRow("parent folder") << "../../../etc/passwd";
    QTest::newRow("sub-folder") << "sub/dev";
    QTest::newRow("dots") << "..";
}

void TestProfiles::refusedModelChangesNothing()
{
    QFETCH(QString, model);
    openWindow(mapWithDevice(QStringLiteral("Unit"), model));
    const QMap<QString, QByteArray> before = filesBelow(QStringLiteral("resources"));
    // The message must match in full, and the case also fails if it never arrives, so this checks
    // the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral(
                                           "Device model %1 does not name a device file; "
                                           "no profile saved")
                                                      .arg(model)));
    QVERIFY(!m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("p.tar")));
    QCOMPARE(filesBelow(QStringLiteral("resources")), before);
}

void TestProfiles::theMapOnDiskIsNeverTouched_data()
{
    QTest::addColumn<bool>("mapOnDisk");
    QTest::newRow("map on disk") << true;
    QTest::newRow("no map on disk") << false;
}

// The profile's map is the tree's with the unchecked unit left out, while the map on disk stays
// in place, byte for byte, during the whole save: a save killed at any moment leaves the map
// the next start reads as it was. Nothing in the maps folder is created, written, moved or
// removed, and no scratch file outlives the save.
void TestProfiles::theMapOnDiskIsNeverTouched()
{
    QFETCH(bool, mapOnDisk);
    openWindow();
    TreeModel &tree = *m_fixture->treeModel;
    QVERIFY(tree.setData(deviceIndex(tree, "CAM-5M"), Qt::Unchecked, Qt::CheckStateRole));
    // The map is removed only after the window has read it. The tree is therefore complete, and
    // the save has to work from the tree without a map on disk.
    if (!mapOnDisk)
        QVERIFY(QFile::remove(kMap));
    const QStringList mapsBefore = testsupport::entriesBelow(QStringLiteral("resources/maps"));
    const QByteArray mapBefore = readFile(kMap);

    // The watch starts after the preparations above; otherwise the removal of the map in the
    // second row would itself be reported as an event.
    FolderEvents events(QStringLiteral("resources/maps"));
    QVERIFY(events.isValid());
    {
        MapAtArchiveTime atArchive;
        QVERIFY(m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
        QCOMPARE(atArchive.reports(), 1);
        QCOMPARE(atArchive.absent(), !mapOnDisk);
        QCOMPARE(atArchive.map(), mapBefore);
    }
    QCOMPARE(events.names(), QStringList());
    QCOMPARE(testsupport::entriesBelow(QStringLiteral("resources/maps")), mapsBefore);
    QCOMPARE(testsupport::entriesBelow(m_scratch->path()), QStringList());

    // The archive keeps the map's member name and holds the tree's map without the camera.
    const QString mapMember = QStringLiteral("./resources/maps/map.xml");
    QCOMPARE(membersOf(QStringLiteral("p.tar")).value(0), mapMember);
    const QByteArray stored = memberOf(QStringLiteral("p.tar"), mapMember);
    QVERIFY2(stored.contains("<DevModel>OBC-32</DevModel>"), stored.constData());
    QVERIFY(!stored.contains("CAM-5M"));
    // The tree writes its map once more, outside the resources, as the reference. The archived map
    // must equal it byte for byte, so the save may not alter or shorten what the tree produces.
    QString written = m_dir->filePath(QStringLiteral("tree.xml"));
    QCOMPARE(tree.toXMLfile(&written, false), 0);
    QCOMPARE(stored, readFile(written));
}

void TestProfiles::aMapLeftAsideIsKeptAndNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to nowhere") << "dangling link";
}

// A "~map.xml" beside the map (what a save cut short by an earlier version left: maybe the only
// full map) is never removed by a save; one warning names it.
void TestProfiles::aMapLeftAsideIsKeptAndNamed()
{
    QFETCH(QString, kind);
    openWindow();
    // The kinds differ in how they are detected. QFileInfo::exists() follows links and says no for
    // one that leads nowhere, so a save relying on it alone would miss the third kind and give no
    // warning.
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(kMapAside, mapWithDevice(QStringLiteral("Lost"), QStringLiteral("L1"))));
    else if (kind == QLatin1String("folder"))
        QVERIFY(writeFile(kMapAside + QStringLiteral("/inside"), "x"));
    else
        QVERIFY(QFile::link(QStringLiteral("gone.xml"), kMapAside));
    const QStringList before = testsupport::entriesBelow(QStringLiteral("resources"));

    QtMessages messages;
    QVERIFY(m_fixture->window->saveProfileToFile(QStringLiteral("p.tar")));
    QCOMPARE(testsupport::entriesBelow(QStringLiteral("resources")), before);
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("./resources/maps/~map.xml ")),
             qPrintable(warnings.first()));
    // Nothing was unchecked, so the archive is complete despite the warning: the map and the five
    // devices of the sample.
    QCOMPARE(membersOf(QStringLiteral("p.tar")).size(), 6);
}

void TestProfiles::failedSaveChangesNoResource_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("missingDevice");
    QTest::addColumn<bool>("scratchBlocked");
    QTest::addColumn<QString>("warning");
    // The rows stop the save at different points: writing the archive, reading a device file and
    // making the scratch folder. The warnings are regular expressions, so the dots in the path of
    // the missing device are escaped.
    QTest::newRow("archive folder missing") << "nowhere/p.tar" << "" << false
                                            << "^Failed to create device profile nowhere/p.tar";
    QTest::newRow("device file missing") << "p.tar" << "UHF-TRX" << false
                                         << "^Failed to open resource file "
                                            "\\./resources/devices/UHF-TRX\\.xml";
    QTest::newRow("no scratch folder can be made") << "p.tar" << "" << true
                                       << "^Failed to create a scratch folder for the "
                                          "profile's map .*; no profile saved$";
}

// A save that fails leaves no archive, and the resources and the temporary folder as they were.
void TestProfiles::failedSaveChangesNoResource()
{
    QFETCH(QString, archive);
    QFETCH(QString, missingDevice);
    QFETCH(bool, scratchBlocked);
    QFETCH(QString, warning);
    openWindow();
    if (!missingDevice.isEmpty())
        QVERIFY(QFile::remove(QStringLiteral("resources/devices/%1.xml").arg(missingDevice)));
    if (scratchBlocked) {
        // A file where the temporary folder should be: nothing can be made in it.
        const QString notAFolder = m_scratch->filePath(QStringLiteral("file"));
        QVERIFY(writeFile(notAFolder, "x"));
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
    }
    // Both snapshots are taken after the preparations, so the removed device file and the blocking
    // file count as part of the state that has to stay the same.
    const QMap<QString, QByteArray> before = filesBelow(QStringLiteral("resources"));
    const QStringList scratchBefore = testsupport::entriesBelow(m_scratch->path());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(!m_fixture->window->saveProfileToFile(archive));
    QVERIFY(!QFileInfo::exists(archive));
    QCOMPARE(filesBelow(QStringLiteral("resources")), before);
    QCOMPARE(testsupport::entriesBelow(m_scratch->path()), scratchBefore);
}

// The members and damage columns are script lines for pythonTar(). In the last row the map takes a
// 512-byte header and one 512-byte block, so the device's header starts at 1024 and its data at
// 1536. Cutting at 1024 + 512 + 700 = 2236 leaves 700 of its 900 bytes.
void TestProfiles::loadTakesOnlyProfileMembers_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("warnings");
    const QString map = QStringLiteral("reg('./resources/maps/map.xml', b'new map')\n");
    const QString device = QStringLiteral("reg('./resources/devices/PCU-3.xml', b'D' * 900)\n");
    QTest::newRow("map and device") << map + device << "" << true << QStringList();
    QTest::newRow("configuration, rack and layout skipped")
        << map + "reg('./resources/config.xml', b'evil')\n"
                 "reg('./resources/racks/r.tir', b'rack')\nreg('layout.dat', b'layout')\n"
        << "" << true
        << QStringList{"Skipped member ./resources/config.xml",
                       "Skipped member ./resources/racks/r.tir", "Skipped member layout.dat"};
    QTest::newRow("no map") << device << "" << false
                            << QStringList{"holds no resources/maps/map.xml"};
    // The map at 0 (1 data block), the device at 1024 (2 data blocks).
    QTest::newRow("cut inside the last device") << map + device << "cut(1024 + 512 + 700)"
                                                << false
                                                << QStringList{"ends inside member"};
}

void TestProfiles::loadTakesOnlyProfileMembers()
{
    QFETCH(QString, members);
    QFETCH(QString, damage);
    QFETCH(bool, loaded);
    QFETCH(QStringList, warnings);
    openWindow();
    const testsupport::ToolRun made =
        testsupport::pythonTar(QStringLiteral("p.tar"), members, damage);
    QVERIFY2(made.ok(), made.err.constData());
    // The snapshot covers the whole working folder, not just the resources, so a skipped member
    // such as layout.dat that was written anyway would show up as an extra file.
    QMap<QString, QByteArray> expected = filesBelow(QStringLiteral("."));
    expected.remove(QStringLiteral("p.tar"));
    // The expected files change only for a load that succeeds. In the cut archive the map is whole
    // and comes first, yet it must not be written: a refused load leaves the folder as it was.
    if (loaded)
        expected.insert(kMap, "new map");
    if (loaded && members.contains(QLatin1String("PCU-3")))
        expected.insert(QStringLiteral("resources/devices/PCU-3.xml"), QByteArray(900, 'D'));

    // The warnings are plain text with dots and slashes, so they are escaped before use as
    // patterns. They may match anywhere in a message, and each one has to arrive.
    for (const QString &w : qAsConst(warnings))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(w)));
    QCOMPARE(m_fixture->window->loadProfileFromFile(QStringLiteral("p.tar")), loaded);
    QMap<QString, QByteArray> after = filesBelow(QStringLiteral("."));
    after.remove(QStringLiteral("p.tar"));
    QCOMPARE(after, expected);
}

void TestProfiles::menuEntriesAskFirst()
{
    openWindow();
    MainWindow &window = *m_fixture->window;
    const QString archive = m_dir->filePath(QStringLiteral("menu.tar"));
    // An empty file has no members at all, so loading it later fails for want of a map.
    QVERIFY(writeFile(QStringLiteral("broken.tar"), QByteArray()));
    const QByteArray mapBefore = readFile(kMap);

    {
        testsupport::FileAnswers files(archive);
        fileMenuEntry(window, "Save profile...")->trigger();
        QCOMPARE(files.questions.size(), 1);
        QVERIFY(profileQuestions(files.questions, FileQuestion::Save, "Save device profile",
                                 &window));
    }
    QCOMPARE(membersOf(archive).size(), 6);
    QCOMPARE(readFile(kMap), mapBefore);

    const QString confirm = QStringLiteral("Updating the tree: please confirm!");
    const auto okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    {
        // Cancelled file question, then Cancel in the box: nothing changes.
        testsupport::FileAnswers files({QString(), archive});
        // Two triggers but only one expected box: the empty answer to the first file question has
        // to end the operation before any confirmation is asked.
        ModalAnswers answers({messageBox(QMessageBox::Warning, confirm, okCancel,
                                         QMessageBox::Cancel)});
        fileMenuEntry(window, "Load profile...")->trigger();
        fileMenuEntry(window, "Load profile...")->trigger();
        QCOMPARE(files.questions.size(), 2);
        QVERIFY(profileQuestions(files.questions, FileQuestion::Open, "Load device profile",
                                 &window));
        QCOMPARE(answers.left(), 0);
    }
    QCOMPARE(readFile(kMap), mapBefore);
    {
        testsupport::FileAnswers files({archive, m_dir->filePath("broken.tar")});
        // The order follows the two loads below. The good archive brings the confirmation and then
        // the restart notice; the empty one brings the confirmation and then the failure box. The
        // confirmation comes first both times, before the archive is found to be unusable.
        ModalAnswers answers(
            {messageBox(QMessageBox::Warning, confirm, okCancel, QMessageBox::Ok),
             messageBox(QMessageBox::Information,
                        "Please restart Tervane Control Center Application to apply changes",
                        QMessageBox::Ok, QMessageBox::Ok),
             messageBox(QMessageBox::Warning, confirm, okCancel, QMessageBox::Ok),
             messageBox(QMessageBox::Warning, "Loading profile failed!", QMessageBox::Ok,
                        QMessageBox::Ok)});
        fileMenuEntry(window, "Load profile...")->trigger();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken.tar holds no resources/maps/map.xml"));
        fileMenuEntry(window, "Load profile...")->trigger();
        QCOMPARE(files.questions.size(), 2);
        QVERIFY(profileQuestions(files.questions, FileQuestion::Open, "Load device profile",
                                 &window));
        QCOMPARE(answers.left(), 0);
    }
    // The profile's map, written from the tree, now stands in place of the sample's.
    QVERIFY(readFile(kMap) != mapBefore);
    // The camera was never unchecked in this case, so the saved map contains it, and the
    // difference from the sample's map lies in how the tree writes it.
    QVERIFY(readFile(kMap).contains("<DevModel>CAM-5M</DevModel>"));
}

void TestProfiles::savedProfileIsListedForLoading_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");

    // The suffix is added unless the typed name already ends in it. The last row shows that
    // another dot does not count as a suffix: "my.profile" becomes "my.profile.tar", not "my.tar".
    QTest::newRow("bare name") << "myprofile" << "myprofile.tar";
    QTest::newRow("with the suffix") << "myprofile.tar" << "myprofile.tar";
    QTest::newRow("a dot in the name") << "my.profile" << "my.profile.tar";
}

// A profile saved under a typed name is a tar archive that the Load profile dialog lists.
void TestProfiles::savedProfileIsListedForLoading()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    openWindow();
    MainWindow &window = *m_fixture->window;
    QVERIFY(QDir().mkdir(QStringLiteral("saved")));
    const QDir saved(m_dir->filePath(QStringLiteral("saved")));
    {
        testsupport::FileAnswers files(saved.filePath(typed));
        fileMenuEntry(window, "Save profile...")->trigger();
        QCOMPARE(files.questions.size(), 1);
    }
    // The comparison is with the complete listing, so a second file under the bare typed name
    // would fail as well.
    QCOMPARE(saved.entryList(QDir::Files), QStringList{written});
    // A tar header: the ustar magic at offset 257.
    QCOMPARE(readFile(saved.filePath(written)).mid(257, 5), QByteArray("ustar"));
    QCOMPARE(membersOf(saved.filePath(written)).size(), 6);

    // The empty answer cancels the dialog, so nothing is loaded and no box appears; only the
    // recorded question is of interest.
    testsupport::FileAnswers files{QString()};
    fileMenuEntry(window, "Load profile...")->trigger();
    QCOMPARE(files.questions.size(), 1);
    // The patterns come from the filter the dialog was really given, and are then applied to the
    // folder as the dialog would. A change to the filter or to the suffix alone makes the file
    // vanish from this list.
    QStringList patterns;
    for (const QString &filter : FileChooser::nameFilters(files.questions.first().filter))
        patterns << FileChooser::filterPatterns(filter);
    QCOMPARE(saved.entryList(patterns, QDir::Files), QStringList{written});
}

DRAVIN_WIDGET_TEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
