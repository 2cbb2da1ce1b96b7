/*
 * Drives the packet editing dock the way an operator does, by filling it from a tree item or a
 * table record, typing into its editors and pressing keys, and then reads what it emits. A small
 * fixture holds the dock with a spy per outgoing signal, and a larger one adds the history model,
 * its dock, a log and a link. Both need a successful open() before anything else is used. The last
 * tests check two free functions, one comparing messages and one drawing a text pixmap.
 */
#include "tables/dravinfieldsdock.h"
#include "common/editorfixtures.h"
#include "tables/dravinhistorydock.h"
#include "tables/historyroute.h"
#include "tables/packeteditlayout.h"
#include "tables/readonlytablemodel.h"
#include "common/qtmessages.h"
#include "common/widgettestmain.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using RecordPtr = QSharedPointer<DravinTableRecord>;

namespace {

// The fields dock, shown, with a spy on each of its outgoing signals.
struct FieldsDock {
    // Declared before the dock and so destroyed after it, because the records the dock shows point
    // to items of this tree.
    editorfixtures::Spacecraft sc;
    std::unique_ptr<DravinFieldsTADockWidget> dock;
    // One spy per signal, in the order open() creates them. They are declared after the dock, so
    // they go before the object they watch.
    std::unique_ptr<QSignalSpy> que, ack, schedule, server, update, button;

    // Has to be called, and to succeed, before the rest is touched: until then the dock and the
    // spies are null. It returns false when the spacecraft does not load.
    bool open()
    {
        if (!sc.load())
            return false;
        dock.reset(new DravinFieldsTADockWidget(QStringLiteral("Fields")));
        dock->resize(600, 400);
        dock->show();
        DravinFieldsTADockWidget *d = dock.get();
        // The spies attach after the dock is shown, so whatever it emits while being built is not
        // counted.
        que.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalCmd2QueSend));
        ack.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalAck2QueAdd));
        schedule.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalCmd2ScheduleSend));
        server.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalCmd2ServerSend));
        update.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalCmdInQueUpdate));
        button.reset(new QSignalSpy(d, &DravinFieldsTADockWidget::signalAddCommand2Button));
        return true;
    }

    // The signals emitted so far, by name.
    QStringList emitted() const
    {
        // Names come out in the fixed order of the list below, one per emission, and not in the
        // order of time. Two commands followed by a server send read que, que, server, and so
        // would any other sequence of the three.
        QStringList out;
        const QList<QPair<QString, QSignalSpy *>> spies = {
            {"que", que.get()},       {"ack", ack.get()},       {"schedule", schedule.get()},
            {"server", server.get()}, {"update", update.get()}, {"button", button.get()}};
        for (const auto &s : spies) {
            for (int i = 0; i < s.second->count(); ++i)
                out << s.first;
        }
        return out;
    }

    // Looked up afresh on each call, since the dock replaces the layout when it shows another
    // packet. The result is null while no packet is shown.
    PacketEditLayout *layout() const { return dock->findChild<PacketEditLayout *>(); }
    // Gives null when the field has no editor or one that is not a line edit, such as a date-time
    // field. A layout must be present, because the pointer is used unchecked.
    QLineEdit *editor(uint field) const { return qobject_cast<QLineEdit *>(layout()->editors.value(field)); }
    QLineEdit *header(const char *name) const { return dock->findChild<QLineEdit *>(name); }
    QLineEdit *destination() const { return header("destinationAddress"); }
    QLineEdit *source() const { return header("sourceAddress"); }
    // Takes the first argument of emission i. The spy must hold that many entries, so the tests
    // check emitted() before they call this.
    static RecordPtr recordAt(const QSignalSpy &spy, int i = 0)
    {
        return spy.at(i).at(0).value<RecordPtr>();
    }
};

// The station around the Fields dock as the application wires it without a queue: commands go
// into the history model and are counted by the History dock; what the history model hands
// on goes, in this order, to the regular log (its lines kept here) and to a link that sends
// only while connected (the messages it sent kept here as head and data).
struct Station {
    // Declared first, so the fields dock and its tree outlive the window and the history model,
    // which work with items of the same tree.
    FieldsDock f;
    QMainWindow window;
    QSharedPointer<DravinTableModel> history;
    // Not owned here: the window is its parent and deletes it.
    DravinHistoryDockWidget *historyDock = nullptr;
    // Read each time a message arrives, so a test may change it at any moment after open().
    bool linkConnected = true;
    QStringList logLines;
    QList<QByteArray> sent;

    bool open()
    {
        if (!f.open())
            return false;
        // Built on the fields dock's own tree, so a record means the same packet item on both
        // sides.
        history.reset(new ReadOnlyTableModel(f.sc.tree.get()));
        window.setCentralWidget(new QWidget);
        historyDock = new DravinHistoryDockWidget(QStringLiteral("History"), history, &window);
        window.addDockWidget(Qt::RightDockWidgetArea, historyDock);
        // The route is made only after the history dock exists, so that dock counts the very first
        // command.
        routeToHistory(f.dock.get(), &DravinFieldsTADockWidget::signalCmd2QueSend, history.data(),
                       &DravinTableModel::slotSentFromTree);
        // The lambda keeps the address of this Station, which must therefore stay where it is
        // after open(). With the window as context, the connection ends when the window goes.
        QObject::connect(history.data(), &DravinTableModel::signalSendFromHistory, &window,
                         [this](const RecordPtr &rec) {
                             // The log line is taken before the link is consulted, so a message
                             // that cannot be sent is logged all the same.
                             logLines << rec->toLogStr();
                             if (linkConnected)
                                 sent << wire(rec->message);
                             rec->status = linkConnected ? DravinTableRecord::SENTOK
                                                         : DravinTableRecord::SENTERR;
                         });
        return true;
    }

    // A message as it goes on the link: id, source, destination, length, then the data.
    static QByteArray wire(const tag_dravin_message &msg)
    {
        QByteArray out;
        // Each value goes out low byte first: id 0x2B becomes 2b 00.
        for (quint16 v : {quint16(msg.msgId), msg.source, msg.destination, msg.length}) {
            out.append(char(v & 0xFF));
            out.append(char(v >> 8));
        }
        // A message without data consists of its 8-byte head alone. The data is read through the
        // message's pointer, so the record that owns it must still be alive.
        if (msg.data)
            out.append(reinterpret_cast<const char *>(msg.data), msg.length);
        return out;
    }
};

// A composed record of SetMode as a table holds it.
RecordPtr tableRecord(TreeItem *item, quint32 mode = 3)
{
    RecordPtr rec(new DravinTableRecord(item));
    rec->fieldValues[0] = mode;
    rec->composeDravinMessage();
    return rec;
}

// Gains (a float, then a double, little-endian) as received from the unit: head and bytes,
// decoded against the map.
RecordPtr receivedGains(TreeModel *tree, quint32 gain, quint64 ratio)
{
    QByteArray bytes;
    // Lowest byte first: 0x40490fdb is appended as db 0f 49 40. The ratio follows with eight
    // bytes, which makes a message of 12.
    for (int k = 0; k < 4; ++k)
        bytes.append(char(gain >> (8 * k)));
    for (int k = 0; k < 8; ++k)
        bytes.append(char(ratio >> (8 * k)));
    RecordPtr rec(new DravinTableRecord);
    rec->message.msgId = 0x42;
    rec->message.source = 0x05;
    rec->message.destination = 0x1A;
    rec->message.length = quint16(bytes.size());
    rec->dataBytes = bytes;
    rec->fillFromDravinMsg(tree, true);
    return rec;
}

// Closes the next popup menu once it is open, after handing its entries to `entries`.
void closeNextPopup(QStringList *entries)
{
    QTimer::singleShot(0, [entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup open, the list stays empty and the caller's comparison fails.
        if (!menu)
            return;
        // The texts are copied before the menu closes, since its actions may go away with it.
        for (QAction *a : menu->actions())
            *entries << a->text();
        menu->close();
    });
}

} // namespace

// Each test opens docks of its own, so edits, selections and changed packet descriptions stay
// within one test or one data row.
class TestDravinFieldsDock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The spies need these types registered to keep the arguments of the dock's signals:
        // shared records, tree items, lists of plain record pointers and menus.
        qRegisterMetaType<RecordPtr>();
        qRegisterMetaType<TreeItem *>();
        qRegisterMetaType<QList<DravinTableRecord *>>();
        qRegisterMetaType<QMenu *>();
    }

    void headerShowsTheAddressesOfThePacket_data()
    {
        QTest::addColumn<uint>("packet");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("source");
        // A command goes from the base, 5, to the unit, 0x1A; telemetry goes the other way, so the
        // two fields swap.
        QTest::newRow("command") << 0x2Bu << "0X1A" << "0X5";
        QTest::newRow("telemetry") << 0x10u << "0X5" << "0X1A";
    }

    void headerShowsTheAddressesOfThePacket()
    {
        QFETCH(uint, packet);
        QFETCH(QString, destination);
        QFETCH(QString, source);
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(packet));
        QCOMPARE(f.destination()->text(), destination);
        QCOMPARE(f.source()->text(), source);
        // toUpper() also raises the x of the prefix, so packet 0x2b is expected as 0X2B. The field
        // is filled although it is kept hidden.
        QCOMPARE(f.header("messageId")->text(), QString("0X%1").arg(packet, 0, 16).toUpper());
        QVERIFY(!f.header("messageId")->isVisible());
        QVERIFY(f.destination()->isVisible());
        QCOMPARE(f.layout()->record->treeItem, f.sc.packet(packet));
    }

    void headerRowsNeverOverlap_data()
    {
        QTest::addColumn<uint>("packet");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("longDescription");
        // Five heights with three kinds of header give fifteen rows. The smallest heights leave
        // less room than the header asks for.
        for (int height : {40, 80, 150, 230, 400}) {
            QTest::addRow("command, %d px", height) << 0x2Bu << height << false;
            QTest::addRow("telemetry, %d px", height) << 0x10u << height << false;
            QTest::addRow("wrapped description, %d px", height) << 0x2Bu << height << true;
        }
    }

    void headerRowsNeverOverlap()
    {
        QFETCH(uint, packet);
        QFETCH(int, height);
        QFETCH(bool, longDescription);
        FieldsDock f;
        QVERIFY(f.open());
        if (longDescription) {
            // The text is changed before the packet is shown, so that the header takes it in. The
            // tree belongs to this data row's own fixture, so the other rows keep the short
            // description.
            f.sc.packet(packet)->packet->PacDesc =
                QStringLiteral("Asks the unit for one report of every housekeeping value it "
                               "keeps; the command carries no data and is answered at once.");
        }
        f.dock->slotUpdateFromTreeItem(f.sc.packet(packet));
        // Squeezed as a main window squeezes its docks: below the header's own height.
        f.dock->resize(600, 400);
        // A fixed height overrides the minimum the layout asks for, which a plain resize of the
        // dock would respect.
        f.dock->widget()->setFixedHeight(height);
        QVERIFY(QTest::qWaitForWindowExposed(f.dock.get()));
        QWidget *box = f.destination()->parentWidget();
        QVERIFY(box);
        // Layout work is normally put off to a later event. Activating it here makes the
        // geometries read below the final ones.
        box->layout()->activate();
        QList<QWidget *> rows;
        // Only direct children share one coordinate system, so only their rectangles can be
        // compared. The hidden message id field is left out by the visibility test.
        for (QWidget *w : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                rows << w;
        }
        QCOMPARE(rows.size(), 5); // the description, and a label and a field per address
        for (int i = 0; i < rows.size(); ++i) {
            // Starting j at i + 1 compares each pair once: 5 widgets give 10 pairs. Widgets that
            // only touch do not count as intersecting.
            for (int j = i + 1; j < rows.size(); ++j) {
                QVERIFY2(!rows[i]->geometry().intersects(rows[j]->geometry()),
                         qPrintable(QStringLiteral("%1 over %2")
                                        .arg(rows[i]->metaObject()->className(),
                                             rows[j]->metaObject()->className())));
            }
        }
    }

    void enterSendsACommandReadyToSend()
    {
        FieldsDock f;
        QVERIFY(f.open());
        RecordPtr table = tableRecord(f.sc.packet(0x2B));
        // All four time values are set to something other than zero, so the zeros checked in the
        // sent command prove that they were cleared and not just absent.
        table->timeShift = 5;
        table->absTime = 1000;
        table->isAbsTime = true;
        table->sendTime = 1005;
        f.dock->slotUpdateFromTableRecord(table, true, nullptr);
        // The fields are one byte each: 7 goes out as 07 and -2 as fe, since 256 - 2 = 254.
        f.editor(0)->setText("7");
        f.editor(1)->setText("-2");

        QTest::keyClick(f.dock.get(), Qt::Key_Return);
        QCOMPARE(f.emitted(), QStringList{"que"});
        const RecordPtr cmd = FieldsDock::recordAt(*f.que);
        // The command is a separate record even though the table's record was passed as
        // updateable; Enter does not edit the row.
        QVERIFY(cmd != table);
        QCOMPARE(cmd->status, int(DravinTableRecord::WAITSEND));
        QCOMPARE(cmd->direction, int(DravinTableRecord::DIR_OUT));
        QCOMPARE(cmd->sender, 5u);
        QCOMPARE(cmd->receiver, 0x1Au);
        QCOMPARE(int(cmd->message.msgId), 0x2B);
        QCOMPARE(int(cmd->message.source), 5);
        QCOMPARE(int(cmd->message.destination), 0x1A);
        QCOMPARE(int(cmd->message.length), 2);
        QCOMPARE(cmd->dataBytes, QByteArray("\x07\xfe", 2));
        QCOMPARE(cmd->timeShift, 0.0);
        QCOMPARE(cmd->absTime, 0.0);
        QCOMPARE(cmd->sendTime, 0.0);
        QVERIFY(!cmd->isAbsTime);
        // The table's own record is not touched.
        QCOMPARE(table->timeShift, 5.0);
        QCOMPARE(table->fieldValues.value(0), QVariant(3u));
    }

    // A value the operator did not touch goes out with the bits it came with, although its text
    // shows only six significant digits; a value typed over goes out as typed.
    void untouchedFloatingValuesGoOutExactly_data()
    {
        QTest::addColumn<quint32>("gain");
        QTest::addColumn<quint64>("ratio");
        QTest::addColumn<QString>("typedGain");
        QTest::addColumn<QByteArray>("sent");
        // The wire bytes are the bits reversed bytewise: 0x400921fb54442d18 is sent as 18 2d 44 54
        // fb 21 09 40.
        const QByteArray piRatio = QByteArray::fromHex("182d4454fb210940");
        QTest::newRow("pi") << 0x40490fdbu << Q_UINT64_C(0x400921fb54442d18) << QString()
                            << QByteArray::fromHex("db0f4940") + piRatio;
        QTest::newRow("third") << 0x3eaaaaabu << Q_UINT64_C(0x3fd5555555555555) << QString()
                               << QByteArray::fromHex("abaaaa3e555555555555d53f");
        // The gain here is 12345678. Six digits show it as 1.23457e+07, and reading that text back
        // would give 12345700, so the bytes can match only if the original bits are kept.
        QTest::newRow("seven digits") << 0x4b3c614eu << Q_UINT64_C(0x4132d687e3d70a3d)
                                      << QString()
                                      << QByteArray::fromHex("4e613c4b3d0ad7e387d63241");
        QTest::newRow("exponent form")
            << 0x34048f8bu << Q_UINT64_C(0x3e8091f1667ed292) << QString()
            << QByteArray::fromHex("8b8f043492d27e66f191803e");
        // A NaN with its lowest bit set: no text the field could show would bring that bit back.
        QTest::newRow("nan payload") << 0x7fc00001u << Q_UINT64_C(0x7ff8000000000001) << QString()
                                     << QByteArray::fromHex("0100c07f010000000000f87f");
        // Only the gain is typed over: 2.5 is 0x40200000 and goes out as 00 00 20 40. The ratio
        // beside it must still keep its exact bits.
        QTest::newRow("typed gain") << 0x40490fdbu << Q_UINT64_C(0x400921fb54442d18)
                                    << QStringLiteral("2.5")
                                    << QByteArray::fromHex("00002040") + piRatio;
    }

    void untouchedFloatingValuesGoOutExactly()
    {
        QFETCH(quint32, gain);
        QFETCH(quint64, ratio);
        QFETCH(QString, typedGain);
        QFETCH(QByteArray, sent);
        FieldsDock f;
        QVERIFY(f.open());
        const RecordPtr received = receivedGains(f.sc.tree.get(), gain, ratio);
        QCOMPARE(received->status, int(DravinTableRecord::RXOK));

        // From the history (read-only) to the queue and to the message server.
        f.dock->slotUpdateFromTableRecord(received, false, nullptr);
        QVERIFY(f.editor(0) && f.editor(1));
        if (!typedGain.isEmpty())
            f.editor(0)->setText(typedGain);
        // Both sends start from the same fields, so the first must leave the untouched values
        // intact for the second.
        QTest::keyClick(f.dock.get(), Qt::Key_Return);
        QTest::keyClick(f.dock.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.emitted(), (QStringList{"que", "server"}));
        // Compared as hex text so that a failure prints readable bytes.
        QCOMPARE(FieldsDock::recordAt(*f.que)->dataBytes.toHex(), sent.toHex());
        QCOMPARE(FieldsDock::recordAt(*f.server)->dataBytes.toHex(), sent.toHex());

        // A queued copy of it, edited in place.
        FieldsDock q;
        QVERIFY(q.open());
        // Built from the second dock's tree, because each fixture loads a spacecraft of its own
        // and a record should match the dock that shows it.
        const RecordPtr queued = receivedGains(q.sc.tree.get(), gain, ratio);
        q.dock->slotUpdateFromTableRecord(queued, true, nullptr);
        if (!typedGain.isEmpty())
            q.editor(0)->setText(typedGain);
        q.dock->slotUpdateCmdInQue();
        QCOMPARE(q.emitted(), QStringList{"update"});
        // The record passed in is checked itself, not one taken from the signal, which shows that
        // the update writes into it.
        QCOMPARE(queued->dataBytes.toHex(), sent.toHex());
    }

    void addressesAreReadAsSixteenBitNumbers_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");  // -1: refused
        QTest::newRow("0x1f") << "destination" << "0x1f" << 31;
        QTest::newRow("0X1F") << "destination" << "0X1F" << 31;
        QTest::newRow("31") << "destination" << "31" << 31;
        // The leading zero means octal: 3 * 8 + 7 = 31, the same address as 0x1f.
        QTest::newRow("octal 037") << "destination" << "037" << 31;
        // 0xFFFF, or 65535, is the largest address taken; 0x10000 below is one more and is
        // refused.
        QTest::newRow("0xFFFF") << "destination" << "0xFFFF" << 0xFFFF;
        QTest::newRow("zz") << "destination" << "zz" << -1;
        QTest::newRow("empty") << "destination" << "" << -1;
        QTest::newRow("0x10000") << "destination" << "0x10000" << -1;
        QTest::newRow("negative") << "destination" << "-1" << -1;
        QTest::newRow("source 0x21") << "source" << "0x21" << 0x21;
        QTest::newRow("source zz") << "source" << "zz" << -1;
        QTest::newRow("source 70000") << "source" << "70000" << -1;
    }

    void addressesAreReadAsSixteenBitNumbers()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(int, address);
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(0x2B));
        QLineEdit *field = which == "source" ? f.source() : f.destination();
        field->setText(text);

        // Collecting starts after the packet is shown, so only messages caused by the key press
        // are counted.
        QtMessages messages;
        QTest::keyClick(f.dock.get(), Qt::Key_Enter);
        if (address < 0) {
            QCOMPARE(f.emitted(), QStringList());
            const QStringList critical = messages.texts(QtCriticalMsg);
            QCOMPARE(critical.size(), 1);
            // The message has to quote the refused text, even when that text is empty.
            QVERIFY2(critical.first().contains('"' + text + '"'), qPrintable(critical.first()));
            QVERIFY(!field->styleSheet().isEmpty());
            // The refused text is left selected, so the operator's next typing replaces it.
            QCOMPARE(field->selectedText(), text);

            // After a refusal the same dock must accept a corrected address and remove the mark
            // from the field. Setting `address` to 31 lets the checks below serve both branches.
            field->setText("0x1f");
            QTest::keyClick(f.dock.get(), Qt::Key_Enter);
            QCOMPARE(f.emitted(), QStringList{"que"});
            QVERIFY(field->styleSheet().isEmpty());
            address = 31;
        } else {
            QCOMPARE(f.emitted(), QStringList{"que"});
            QCOMPARE(messages.size(), 0);
        }
        const RecordPtr cmd = FieldsDock::recordAt(*f.que);
        if (which == "source") {
            QCOMPARE(cmd->sender, quint32(address));
            QCOMPARE(int(cmd->message.source), address);
        } else {
            QCOMPARE(cmd->receiver, quint32(address));
            QCOMPARE(int(cmd->message.destination), address);
        }
    }

    void everyPreparationHonoursTheAddressCheck_data()
    {
        QTest::addColumn<uint>("packet");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("expected");
        // `signal` is the name emitted() should report, or null where the key must do nothing for
        // that packet.
        const struct {
            const char *name;
            uint packet;
            int key;
            int modifiers;
            const char *signal;
        } actions[] = {
            {"Enter command", 0x2B, Qt::Key_Return, Qt::NoModifier, "que"},
            {"Enter telemetry", 0x10, Qt::Key_Return, Qt::NoModifier, "ack"},
            {"Shift+Right", 0x2B, Qt::Key_Right, Qt::ShiftModifier, "schedule"},
            {"Shift+Right telemetry", 0x10, Qt::Key_Right, Qt::ShiftModifier, nullptr},
            {"Ctrl+G", 0x2B, Qt::Key_G, Qt::ControlModifier, "server"},
            {"Ctrl+G telemetry", 0x10, Qt::Key_G, Qt::ControlModifier, nullptr},
            {"other key", 0x2B, Qt::Key_A, Qt::NoModifier, nullptr},
        };
        // Each action appears twice: with a valid address, where the expected signal must come,
        // and with "zz", where nothing may be emitted.
        for (const auto &a : actions) {
            const QStringList expected = a.signal ? QStringList{a.signal} : QStringList();
            QTest::newRow(a.name) << a.packet << a.key << a.modifiers << "0x1A" << expected;
            QTest::newRow(QByteArray(a.name) + " zz")
                << a.packet << a.key << a.modifiers << "zz" << QStringList();
        }
    }

    void everyPreparationHonoursTheAddressCheck()
    {
        QFETCH(uint, packet);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, destination);
        QFETCH(QStringList, expected);
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(packet));
        f.destination()->setText(destination);

        QtMessages messages;
        QTest::keyClick(f.dock.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.emitted(), expected);
        // With no signal expected there is no record to look at.
        if (expected.isEmpty())
            return;
        QSignalSpy *spy = expected.first() == "que" ? f.que.get()
            : expected.first() == "ack"             ? f.ack.get()
            : expected.first() == "schedule"        ? f.schedule.get()
                                                    : f.server.get();
        const RecordPtr rec = FieldsDock::recordAt(*spy);
        // Telemetry normally has destination 5, so finding 0x1A there proves that the typed
        // address was used.
        QCOMPARE(int(rec->message.destination), 0x1A);
        // The server gets a copy, while the other signals hand on the very record being shown;
        // changing that record later would change it for their receivers too.
        if (spy == f.server.get())
            QVERIFY(rec != f.layout()->record);  // a copy of its own
        else
            QCOMPARE(rec, f.layout()->record);
    }

    // A command sent from Fields goes out, and into the History, the counters and the log, as a
    // new outgoing message made now, whether it was picked from the Tree or from a command the
    // link received (its echo), and whether or not the link is up.
    void commandSentFromFieldsIsOutgoing_data()
    {
        QTest::addColumn<bool>("fromReceivedRow");
        QTest::addColumn<bool>("connected");
        QTest::newRow("from the Tree, link up") << false << true;
        QTest::newRow("from a received row, link up") << true << true;
        QTest::newRow("from the Tree, link down") << false << false;
        QTest::newRow("from a received row, link down") << true << false;
    }

    void commandSentFromFieldsIsOutgoing()
    {
        QFETCH(bool, fromReceivedRow);
        QFETCH(bool, connected);

        Station s;
        QVERIFY(s.open());
        s.linkConnected = connected;
        // SetMode received back from the link an hour ago, as its echo: base 0x05 to ED 0x1A.
        dravin_message head;
        head.msgId = 0x2B;
        head.source = 0x05;
        head.destination = 0x1A;
        head.length = 2;
        s.history->slotNewFromDravin(head, QByteArray("\x03\x00", 2));
        QCOMPARE(s.history->getRecordCount(), 1u);
        const RecordPtr received = s.history->recordPtrAtRow(0);
        QCOMPARE(received->direction, int(DravinTableRecord::DIR_IN));
        // Moving the creation time back an hour makes it obvious if a sent copy keeps the old
        // time.
        const QDateTime receivedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
        received->created = receivedAt;
        QCOMPARE(s.historyDock->inCount(), 1u);
        QCOMPARE(s.historyDock->outCount(), 0u);

        if (fromReceivedRow)
            s.f.dock->slotUpdateFromTableRecord(received, false, s.historyDock);
        else
            s.f.dock->slotUpdateFromTreeItem(s.f.sc.packet(0x2B));
        QVERIFY(s.f.editor(0));
        s.f.editor(0)->setText("7");
        s.f.editor(1)->setText("-2");
        // The two clock readings enclose the key press, and the new row's creation time must lie
        // between them.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QTest::keyClick(s.f.dock.get(), Qt::Key_Return);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        QCOMPARE(s.f.emitted(), QStringList{"que"});
        QCOMPARE(s.history->getRecordCount(), 2u);
        // Row 0 is the received message, so the command just sent is row 1, whichever source the
        // fields were filled from.
        const RecordPtr row = s.history->recordPtrAtRow(1);
        QCOMPARE(row->direction, int(DravinTableRecord::DIR_OUT));
        QVERIFY2(row->created >= before && row->created <= after,
                 qPrintable(row->created.toString(Qt::ISODateWithMs)));
        QCOMPARE(row->sender, 0x05u);
        QCOMPARE(row->receiver, 0x1Au);
        QCOMPARE(s.historyDock->outCount(), 1u);
        QCOMPARE(s.historyDock->inCount(), 1u);
        // The received row stays as it was.
        QCOMPARE(s.history->recordPtrAtRow(0)->direction, int(DravinTableRecord::DIR_IN));
        QCOMPARE(s.history->recordPtrAtRow(0)->created, receivedAt);

        // The log line: time (of the row), stamp, direction, source, destination, ...
        QCOMPARE(s.logLines.size(), 1);
        // The line is split at semicolons, and the addresses in it are hexadecimal without a
        // prefix: 0x1A reads "1A".
        const QStringList items = s.logLines.first().split(QLatin1Char(';'));
        QVERIFY(items.size() > 4);
        QCOMPARE(items.at(0), row->created.toString(QStringLiteral("yy_MM_dd hh:mm:ss.zzz")));
        QCOMPARE(items.mid(1, 4), (QStringList{"0", "O", "5", "1A"}));

        // On the link: SetMode from the base to ED with the values typed, as from the Tree.
        const QByteArray expected = QByteArray::fromHex("2b00" "0500" "1a00" "0200" "07fe");
        // With the link down nothing is sent, although the row, the counter and the log line
        // checked above are there just the same.
        QCOMPARE(s.sent, connected ? QList<QByteArray>{expected} : QList<QByteArray>());
    }

    void enterOnTelemetryAddsAnExpectedAcknowledgement()
    {
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(0x10));
        // An unsigned 8-bit field ends at 255. A command with such a value would be held back, but
        // here the record describes a message that is awaited, not sent.
        f.editor(0)->setText("999");  // refused by the 8-bit field, but an acknowledgement goes

        QtMessages messages;
        QTest::keyClick(f.dock.get(), Qt::Key_Return);
        QCOMPARE(f.emitted(), QStringList{"ack"});
        const RecordPtr rec = FieldsDock::recordAt(*f.ack);
        // The record stays CREATED and incoming, and keeps the telemetry's direction from the unit
        // 0x1A to the base 5.
        QCOMPARE(rec->status, int(DravinTableRecord::CREATED));
        QCOMPARE(rec->direction, int(DravinTableRecord::DIR_IN));
        QCOMPARE(int(rec->message.msgId), 0x10);
        QCOMPARE(int(rec->message.source), 0x1A);
        QCOMPARE(int(rec->message.destination), 5);
    }

    // Rolling the wheel over the field list scrolls it: a date-time field the pointer passes
    // keeps the time the next command goes out with, unless the operator is in it.
    void wheelPastATimeFieldScrollsTheList()
    {
        FieldsDock f;
        QVERIFY(f.open());
        // Low enough that the fields do not fit, so there is something to scroll.
        f.dock->resize(600, 160);
        RecordPtr rec(new DravinTableRecord(f.sc.packet(0x40)));
        rec->composeDravinMessage();
        f.dock->slotUpdateFromTableRecord(rec, true, nullptr);
        QDateTimeEdit *time = f.layout()->parentWidget()->findChild<QDateTimeEdit *>();
        QVERIFY(time);
        // The layout's widget sits in the scroll area's viewport, and the viewport's parent is the
        // area itself, hence the three steps up.
        auto *area = qobject_cast<QScrollArea *>(f.layout()->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(area);
        // The scroll range is worked out only when events are processed, so the test waits for it.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QScrollBar *bar = area->verticalScrollBar();
        const QDateTime before = time->dateTime();
        // Sends the wheel event straight to the time field; 120 is one notch, and a negative count
        // scrolls down. Only if the field leaves the event alone does it pass on to the scroll
        // area.
        const auto roll = [time](int steps) {
            const QPointF at(time->rect().center());
            QWheelEvent wheel(at, QPointF(time->mapToGlobal(at.toPoint())), QPoint(),
                              QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(time, &wheel);
        };
        roll(-1);
        QCOMPARE(time->dateTime(), before);
        QVERIFY(bar->value() > 0);
        QVERIFY(!time->hasFocus());
        roll(1);
        QCOMPARE(time->dateTime(), before);
        QCOMPARE(bar->value(), 0);
        // StrongFocus takes clicks and the Tab key but not the wheel, so rolling over the field
        // cannot put the operator in it.
        QCOMPARE(time->focusPolicy(), Qt::StrongFocus);
    }

    // The records are compared by content: the second is another object with equal values, and the
    // layout, with whatever has been typed into it, stays. Mode 4 instead of 3 makes a difference
    // and forces a new layout.
    void sameRecordIsNotRebuilt()
    {
        FieldsDock f;
        QVERIFY(f.open());
        TreeItem *item = f.sc.packet(0x2B);
        f.dock->slotUpdateFromTableRecord(tableRecord(item), false, nullptr);
        // A QPointer turns null when its object is deleted, so the check below cannot be fooled by
        // a new layout that lands at the old address.
        QPointer<PacketEditLayout> first = f.layout();
        QVERIFY(first);

        f.dock->slotUpdateFromTableRecord(tableRecord(item), false, nullptr);
        QCOMPARE(f.layout(), first.data());

        f.dock->slotUpdateFromTableRecord(tableRecord(item, 4), false, nullptr);
        QVERIFY(!first);
        QCOMPARE(f.layout()->record->fieldValues.value(0), QVariant(4u));
    }

    void selectionAfterServerSendIsSkippedOnce()
    {
        FieldsDock f;
        QVERIFY(f.open());
        TreeItem *item = f.sc.packet(0x2B);
        f.dock->slotUpdateFromTreeItem(item);
        QTest::keyClick(f.dock.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.emitted(), QStringList{"server"});
        QPointer<PacketEditLayout> shown = f.layout();

        // The same content is offered twice, so only the send before it can explain why the first
        // call is ignored. The second call shows that the skip is used up after one selection.
        f.dock->slotUpdateFromTableRecord(tableRecord(item, 9), true, nullptr);
        QCOMPARE(f.layout(), shown.data());
        f.dock->slotUpdateFromTableRecord(tableRecord(item, 9), true, nullptr);
        QVERIFY(!shown);
        QCOMPARE(f.layout()->record->fieldValues.value(0), QVariant(9u));
    }

    void recordWithoutPacketItemLeavesNoFields()
    {
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(0x2B));
        // With no packet item there are no fields to build, but the header still shows the
        // record's own addresses.
        RecordPtr unknown(new DravinTableRecord);
        unknown->sender = 0x33;
        unknown->receiver = 5;
        f.dock->slotUpdateFromTableRecord(unknown, false, nullptr);
        QVERIFY(!f.layout());
        QCOMPARE(f.source()->text(), QStringLiteral("0X33"));

        // Both keys and the context menu must cope with a missing layout and emit nothing.
        QTest::keyClick(f.dock.get(), Qt::Key_Return);
        QTest::keyClick(f.dock.get(), Qt::Key_G, Qt::ControlModifier);
        f.dock->slotHandleContextMenu(QPoint(1, 1));
        QCOMPARE(f.emitted(), QStringList());
    }

    void editsGoBackOnlyToUpdateableRecords_data()
    {
        QTest::addColumn<bool>("updateable");
        QTest::newRow("history record") << false;
        QTest::newRow("queue record") << true;
    }

    void editsGoBackOnlyToUpdateableRecords()
    {
        QFETCH(bool, updateable);
        FieldsDock f;
        QVERIFY(f.open());
        // A plain QObject is enough here, as the dock only hands it back with the update so that
        // the receiver can tell whose record changed.
        QObject queueDock;
        RecordPtr table = tableRecord(f.sc.packet(0x2B));
        // Starting from SENTOK shows both outcomes: a history record keeps that status, and an
        // edited queue record goes back to WAITSEND.
        table->status = DravinTableRecord::SENTOK;
        f.dock->slotUpdateFromTableRecord(table, updateable, &queueDock);
        f.editor(0)->setText("8");

        f.dock->slotUpdateCmdInQue();
        if (!updateable) {
            QCOMPARE(f.emitted(), QStringList());
            QCOMPARE(table->fieldValues.value(0), QVariant(3u));
            QCOMPARE(table->status, int(DravinTableRecord::SENTOK));
            return;
        }
        QCOMPARE(f.emitted(), QStringList{"update"});
        // The signal carries the same record, already changed in place, with its message bytes
        // composed again: 8 gives 08 00.
        QCOMPARE(FieldsDock::recordAt(*f.update), table);
        QCOMPARE(f.update->at(0).at(1).value<QObject *>(), &queueDock);
        QCOMPARE(table->fieldValues.value(0), QVariant(8u));
        QCOMPARE(table->status, int(DravinTableRecord::WAITSEND));
        QCOMPARE(table->dataBytes, QByteArray("\x08\x00", 2));
    }

    void commandMenuOpensOnlyForAValidCommand_data()
    {
        QTest::addColumn<uint>("packet");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("opens");
        QTest::newRow("command") << 0x2Bu << "4" << true;
        // 300 does not fit in the one-byte field, so the command is not valid and no menu may
        // open.
        QTest::newRow("invalid field") << 0x2Bu << "300" << false;
        QTest::newRow("telemetry") << 0x10u << "4" << false;
    }

    void commandMenuOpensOnlyForAValidCommand()
    {
        QFETCH(uint, packet);
        QFETCH(QString, mode);
        QFETCH(bool, opens);
        FieldsDock f;
        QVERIFY(f.open());
        f.dock->slotUpdateFromTreeItem(f.sc.packet(packet));
        f.editor(0)->setText(mode);

        QtMessages messages;
        QStringList entries;
        // Arranged before the request, because the open menu blocks the emit below until it is
        // closed. It is left out when no menu is expected.
        if (opens)
            closeNextPopup(&entries);
        QWidget *fieldsBox = f.dock->findChild<QWidget *>("fieldsBox");
        QVERIFY(fieldsBox);
        // Emitting the signal by hand stands in for a right click on the box.
        emit fieldsBox->customContextMenuRequested(QPoint(3, 3));

        if (!opens) {
            QCOMPARE(f.emitted(), QStringList());
            return;
        }
        QCOMPARE(f.emitted(), QStringList{"button"});
        QCOMPARE(entries, QStringList{"Add to rack"});
        const auto list = f.button->at(0).at(1).value<QList<DravinTableRecord *>>();
        QCOMPARE(list.size(), 1);
        // The list holds plain pointers to the record the layout owns, so a receiver may use them
        // only while that record exists.
        QCOMPARE(list.first(), f.layout()->record.data());
        QCOMPARE(list.first()->header.PacName, QStringLiteral("SetMode"));
    }

    void isEqualComparesHeadsAndData_data()
    {
        QTest::addColumn<int>("field");  // which part of b differs; -1 none
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << -1 << true;
        QTest::newRow("source") << 0 << false;
        QTest::newRow("destination") << 1 << false;
        QTest::newRow("length") << 2 << false;
        QTest::newRow("message id") << 3 << false;
        QTest::newRow("data byte") << 4 << false;
        QTest::newRow("data longer") << 5 << false;
    }

    void isEqualComparesHeadsAndData()
    {
        QFETCH(int, field);
        QFETCH(bool, equal);
        tag_dravin_message a;
        a.msgId = 0x2B;
        a.source = 5;
        a.destination = 0x1A;
        a.length = 2;
        const QByteArray aData("\x01\x02", 2);
        // Both messages start out equal and one part of b is changed; -1 reaches the default case
        // and changes nothing.
        tag_dravin_message b = a;
        QByteArray bData = aData;
        switch (field) {
        case 0: b.source = 6; break;
        case 1: b.destination = 0x1B; break;
        case 2: b.length = 3; break;
        case 3: b.msgId = 0x2C; break;
        // QByteArray copies share their bytes until one is written to, so this changes bData and
        // leaves aData as it was.
        case 4: bData[1] = 3; break;
        // The head still says 2 here, so the difference must be found in the size of the byte
        // array itself.
        case 5: bData.append('\0'); break;
        default: break;
        }
        QCOMPARE(is_equal(a, aData, b, bData), equal);
        // The comparison is made both ways, as the longer data must be noticed on either side.
        QCOMPARE(is_equal(b, bData, a, aData), equal);
    }

    void string2pixIsRedOnlyForAnAlert()
    {
        // Looks for one visible pixel with strong red and little green. White or grey does not
        // count, because its green is as high as its red, and fully transparent pixels are passed
        // over.
        auto hasRed = [](const QPixmap &pixmap) {
            const QImage image = pixmap.toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 0 && c.red() > 200 && c.green() < 80)
                        return true;
                }
            return false;
        };
        const QPixmap alert = string2pix("Battery", "low voltage", true);
        const QPixmap plain = string2pix("Battery", "low voltage", false);
        QVERIFY(!alert.isNull() && !plain.isNull());
        // An alert changes the colour but not the size, so switching it on does not shift what
        // surrounds the picture.
        QCOMPARE(alert.size(), plain.size());
        QVERIFY(hasRed(alert));
        QVERIFY(!hasRed(plain));
        // The corner pixel shows that the plain picture has a transparent background.
        QCOMPARE(plain.toImage().pixelColor(0, 0).alpha(), 0);
    }
};

DRAVIN_WIDGET_TEST_MAIN(TestDravinFieldsDock)
#include "tst_dravinfieldsdock.moc"
