/*
 * Checks PacketEditLayout, the form that shows a packet's fields as rows of name, editor and
 * caption and reads the edited values back. A test usually takes a packet from the shared fixture,
 * builds an Editor around it, changes the widgets as a user would, then calls updatePacketFields()
 * and compares the return code, the values in the layout's record and the logged messages. The
 * fixture is loaded once, before the tests run, while the working directory is made anew around
 * each run. The last test uses the layout as a plain flow layout, with no packet at all.
 */
#include "common/editorfixtures.h"
#include "tables/fortimetwidget.h"
#include "tables/packeteditlayout.h"
#include "common/qtmessages.h"
#include "common/fileanswers.h"
#include "common/readerpipe.h"
#include "common/guitestsupport.h"
#include "common/stdoutcapture.h"
#include "common/testsupport.h"
#include "common/widgettestmain.h"
#include "common/scopedworkdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// A packet's editor laid out on a widget of its own.
struct Editor {
    QWidget host;
    // A raw pointer is enough: setLayout() in the constructor makes host the owner, so the layout
    // goes when the Editor does.
    PacketEditLayout *layout = new PacketEditLayout(-1, -1, -1, nullptr);

    explicit Editor(TreeItem *item)
    {
        // The rows are built while the layout has no widget yet; setLayout() then makes host the
        // parent of the widgets in them. Showing host matters too, since a child of a hidden
        // window reports isVisible() as false whatever its own state.
        layout->fromDravinTreeItem(item);
        host.setLayout(layout);
        host.resize(900, 600);
        host.show();
    }

    // Null when the field has no editor or one of another class, so callers pick the accessor that
    // fits the field's type.
    QLineEdit *lineEdit(uint field) const { return qobject_cast<QLineEdit *>(layout->editors.value(field)); }
    QCheckBox *checkBox(uint field) const { return qobject_cast<QCheckBox *>(layout->editors.value(field)); }
    QDateTimeEdit *timeEdit(uint field) const
    {
        // A time field's editor is a container, so the edit is looked up among its direct
        // children. The result is null for a container without one, which is how the row test
        // tells time from file fields. The field must have an entry in editors, because the
        // pointer is used at once.
        return layout->editors.value(field)->findChild<QDateTimeEdit *>(QString(), Qt::FindDirectChildrenOnly);
    }
    QCheckBox *timeBox(uint field) const
    {
        return layout->editors.value(field)->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The widgets of a field's row: name label, editor, caption.
    QLayout *row(uint field) const { return layout->itemAt(int(field))->layout(); }
};

// Runs `call` with the process's standard output caught; returns what it wrote.
template<typename Call>
QByteArray standardOutputOf(Call call)
{
    // Catching starts with this object and ends at take(), so only output written during the call
    // is returned.
    StdoutCapture capture;
    call();
    return capture.take();
}

// Closes the next popup menu once it is open and hands it to `inspect` first.
void closeNextPopup(std::function<void(QMenu *)> inspect)
{
    // Must be called before the menu opens: the timer fires in the event loop that the popup runs
    // while its opener waits. The lambda holds its own copy of `inspect` because this function has
    // returned by then. `inspect` gets null if the active popup is missing or is not a QMenu.
    QTimer::singleShot(0, [inspect] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        inspect(menu);
        if (menu)
            menu->close();
    });
}

} // namespace

class TestPacketEditLayout : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, and packet() gives the same item for the same number. Edits must
    // therefore stay in the layout's record: one test stores 70000 in field 1 of packet 0x40, and
    // a later one expects to find 7 there again.
    editorfixtures::Spacecraft sc;
    std::unique_ptr<testsupport::ScopedWorkDir> workDir;  // each test's own

private slots:
    void initTestCase()
    {
        // QSignalSpy can record an argument only if its type is registered; the plot menu test
        // reads a TreeItem pointer back from the spy.
        qRegisterMetaType<TreeItem *>();
        QVERIFY(sc.load());
    }

    void init()
    {
        // Runs before each data row too, so files made for one row are not there for the next.
        workDir.reset(new testsupport::ScopedWorkDir);
        QVERIFY(workDir->isValid());
    }

    void cleanup() { workDir.reset(); }

    void rowsShowNameEditorAndCaption_data()
    {
        QTest::addColumn<uint>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("editorClass");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("caption");
        // The offsets in the captions are running sums of the field lengths in bits: 0 + 8 = 8, 8
        // + 16 = 24, 24 + 32 = 56. The caption's first line is two spaces plus the description, so
        // it is blank but for the spaces where a field has none.
        QTest::newRow("int") << 0u << "offset" << "QLineEdit" << "5"
                             << "  Signed offset\n  (Offset: 0, Len: 8, Type: Int)";
        QTest::newRow("uint") << 1u << "count" << "QLineEdit" << "7"
                              << "  \n  (Offset: 8, Len: 16, Type: UInt)";
        QTest::newRow("float") << 2u << "gain" << "QLineEdit" << "1.5"
                               << "  \n  (Offset: 24, Len: 32, Type: Float)";
        QTest::newRow("string") << 3u << "label" << "QTextEdit" << "abc"
                                << "  \n  (Offset: 56, Len: 32, Type: String)";
        QTest::newRow("hex data") << 4u << "blob" << "QTextEdit" << "0x0a0b"
                                  << "  \n  (Offset: 88, Len: 16, Type: Hex data)";
        QTest::newRow("bit") << 5u << "enable" << "QCheckBox" << "checked"
                             << "  \n  (Offset: 104, Len: 1, Type: Bit)";
        // Time and file editors are plain QWidget containers, so the class name alone does not
        // tell them apart; the test looks at their children.
        QTest::newRow("time_t") << 7u << "start" << "QWidget" << "01.01.1970 00:00:00 UTC"
                                << "  \n  (Offset: 106, Len: 32, Type: time_t)";
        QTest::newRow("file") << 9u << "image" << "QWidget" << "img.bin"
                              << "  \n  (Offset: 202, Len: 0, Type: File)";
    }

    void rowsShowNameEditorAndCaption()
    {
        QFETCH(uint, field);
        QFETCH(QString, name);
        QFETCH(QString, editorClass);
        QFETCH(QString, shown);
        QFETCH(QString, caption);
        Editor ed(sc.packet(0x40));
        // One layout item per field, which is what lets row() use the field number as an index.
        QCOMPARE(ed.layout->count(), 10);

        QLayout *row = ed.row(field);
        auto *nameLabel = qobject_cast<QLabel *>(row->itemAt(0)->widget());
        QWidget *editor = row->itemAt(2)->widget();
        auto *captionLabel = qobject_cast<QLabel *>(row->itemAt(3)->widget());
        QVERIFY(nameLabel && editor && captionLabel);
        QCOMPARE(nameLabel->text(), name);
        QCOMPARE(captionLabel->text(), caption);
        // Compares the exact class name, so a subclass with its own meta-object would not match,
        // though the casts below would accept it.
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);
        QCOMPARE(ed.layout->editors.value(field), editor);
        // The row is a nested layout, not a widget, so the editor's parent is the widget that
        // holds the whole form.
        QCOMPARE(editor->parentWidget(), &ed.host);

        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            QCOMPARE(line->text(), shown);
        } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            QCOMPARE(text->toPlainText(), shown);
        } else if (auto *box = qobject_cast<QCheckBox *>(editor)) {
            QCOMPARE(box->isChecked(), shown == "checked");
        } else if (auto *time = ed.timeEdit(field)) {
            QCOMPARE(time->text(), shown);
            QVERIFY(ed.timeBox(field));
        } else {
            // Reached when the container has no date edit, which leaves the file field: a name and
            // a button side by side.
            auto *fileName = editor->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
            auto *button = editor->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(fileName && button);
            QCOMPARE(fileName->text(), shown);
            QCOMPARE(button->text(), QStringLiteral("File..."));
        }
    }

    void fileButtonChoosesTheFile_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("kind");  // what stands at the path chosen (putOtherKind)
        QTest::newRow("file chosen") << true << "";
        QTest::newRow("dialog cancelled") << false << "";
        // Not taken, and nothing holds the window.
        for (const char *kind : {"named pipe", "folder", "link to /dev/zero"})
            QTest::addRow("%s chosen", kind) << true << kind;
    }

    void fileButtonChoosesTheFile()
    {
        QFETCH(bool, chosen);
        QFETCH(QString, kind);
        const QString path = QDir::current().absoluteFilePath(
            kind.isEmpty() ? QStringLiteral("payload.bin") : QStringLiteral("other.bin"));
        // Stays null unless putOtherKind() sets it, hence the null test before released() is asked
        // below.
        std::unique_ptr<ReaderPipe> pipe;
        if (kind.isEmpty()) {
            QVERIFY(testsupport::writeFile(path, "\x01\x02"));
        } else {
            QVERIFY(putOtherKind(kind, path, &pipe));
            // Has to be announced before the click that causes it. It also works as a check, since
            // QTest fails the test if the message never comes.
            QTest::ignoreMessage(
                QtCriticalMsg,
                qPrintable(QStringLiteral("Can't open file %1. Not a regular file.").arg(path)));
        }
        Editor ed(sc.packet(0x40));
        QWidget *box = ed.layout->editors.value(9);
        auto *name = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        auto *button = box->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(name && button);

        // Must exist before the click so that it can answer the file question; an empty path plays
        // the cancelled dialog.
        testsupport::FileAnswers answers(chosen ? path : QString());
        QTest::mouseClick(button, Qt::LeftButton);
        // A file to read, starting at the one named.
        QCOMPARE(answers.questions.size(), 1);
        QCOMPARE(answers.questions.first().kind, FileQuestion::Open);
        QCOMPARE(answers.questions.first().start, QStringLiteral("img.bin"));
        // Opening a named pipe for reading normally waits for a writer, so a pipe must be turned
        // down before any blocking open.
        QVERIFY2(!pipe || !pipe->released(), "the window was held in open()");
        // The name changes only for a regular file; after a cancel or a refused kind the old one
        // stays.
        QCOMPARE(name->text(), chosen && kind.isEmpty() ? path : QStringLiteral("img.bin"));
    }

    void numericFieldsAreRangeChecked_data()
    {
        QTest::addColumn<uint>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("message");
        // `result` is 0 when all fields are accepted, otherwise the refused field's number plus
        // one: field 0 gives 1, field 1 gives 2. The parsed number is stored even when refused, so
        // 128 ends up in the record although an 8-bit int stops at 127, and "abc" leaves 0.
        QTest::newRow("int8 127") << 0u << "127" << 0 << QVariant(127) << QString();
        QTest::newRow("int8 -127") << 0u << "-127" << 0 << QVariant(-127) << QString();
        QTest::newRow("int8 0x7f") << 0u << "0x7f" << 0 << QVariant(127) << QString();
        QTest::newRow("int8 128") << 0u << "128" << 1 << QVariant(128)
                                  << "field offset has incompatible value (128) for type int";
        QTest::newRow("int8 abc") << 0u << "abc" << 1 << QVariant(0)
                                  << "field offset has incompatible value (abc) for type int";
        // 16 bits hold at most 65535.
        QTest::newRow("uint16 70000") << 1u << "70000" << 2 << QVariant(70000u)
                                      << "field count has incompatible value (70000) for type uint";
        // A comma is taken as the decimal separator. 1.25 has an exact binary form, so comparing
        // floats for equality is fine here.
        QTest::newRow("float 1,25") << 2u << "1,25" << 0 << QVariant(1.25f) << QString();
    }

    void numericFieldsAreRangeChecked()
    {
        QFETCH(uint, field);
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        Editor ed(sc.packet(0x40));
        ed.lineEdit(field)->setText(text);

        // Created after the editor is built, so that only messages from reading the fields are
        // counted.
        QtMessages messages;
        QCOMPARE(ed.layout->updatePacketFields(), result);
        QCOMPARE(ed.layout->record->fieldValues.value(field), stored);
        if (message.isEmpty()) {
            QCOMPARE(messages.texts(QtCriticalMsg), QStringList());
        } else {
            QCOMPARE(messages.texts(QtCriticalMsg), QStringList{message});
            // The refused text is left selected in full, so typing replaces it.
            QCOMPARE(ed.lineEdit(field)->selectedText(), text);
        }
    }

    void readingStopsAtTheRefusedField()
    {
        Editor ed(sc.packet(0x40));
        ed.lineEdit(0)->setText("128");
        ed.lineEdit(1)->setText("9");
        QtMessages messages;
        // Fields are read in order and reading ends at the first refusal: field 0 fails, so the 9
        // typed into field 1 is not read and the record keeps 7.
        QCOMPARE(ed.layout->updatePacketFields(), 1);
        QCOMPARE(ed.layout->record->fieldValues.value(1), QVariant(7u));

        // Empty text counts as 0 and is written back to the editor as "0". With field 0 accepted,
        // the same call goes on and stores the waiting 9.
        ed.lineEdit(0)->setText("");
        QCOMPARE(ed.layout->updatePacketFields(), 0);
        QCOMPARE(ed.lineEdit(0)->text(), QStringLiteral("0"));
        QCOMPARE(ed.layout->record->fieldValues.value(0), QVariant(0));
        QCOMPARE(ed.layout->record->fieldValues.value(1), QVariant(9u));
    }

    void timeFieldsShowAndReadUtc()
    {
        Editor ed(sc.packet(0x40));
        QCOMPARE(ed.timeEdit(8)->text(), QStringLiteral("01.01.1970 00:00:01.500 UTC"));
        QVERIFY(ed.timeEdit(7)->isEnabled());
        QVERIFY(!ed.timeBox(7)->isChecked());

        const QDateTime when(QDate(2024, 3, 5), QTime(6, 7, 8, 250), Qt::UTC);
        ed.timeEdit(7)->setDateTime(when);
        ed.timeEdit(8)->setDateTime(when);
        QCOMPARE(ed.layout->updatePacketFields(), 0);
        // Field 7 keeps whole seconds in 32 bits and field 8 microseconds in 64. For this moment
        // that is 1709618828, with the 250 ms dropped, and 1709618828250000.
        QCOMPARE(ed.layout->record->fieldValues.value(7), QVariant(qint32(when.toSecsSinceEpoch())));
        QCOMPARE(ed.layout->record->fieldValues.value(8),
                 QVariant(qint64(when.toMSecsSinceEpoch()) * 1000));
    }

    void timeValue111MeansSetWhenSending()
    {
        Editor ed(sc.packet(0x41));
        for (uint field : {0u, 1u}) {
            QVERIFY(ed.timeBox(field)->isChecked());
            QVERIFY(!ed.timeEdit(field)->isEnabled());
        }
        // A ticked box makes updatePacketFields() store the current time instead of the edit's.
        // The exact value can't be known, so it is bracketed by two clock readings; the bounds are
        // inclusive because all of it may happen within one millisecond.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QCOMPARE(ed.layout->updatePacketFields(), 0);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        const qint64 secs = ed.layout->record->fieldValues.value(0).toLongLong();
        QVERIFY(secs >= before.toSecsSinceEpoch() && secs <= after.toSecsSinceEpoch());
        const qint64 usecs = ed.layout->record->fieldValues.value(1).toLongLong();
        QVERIFY(usecs >= before.toMSecsSinceEpoch() * 1000 && usecs <= after.toMSecsSinceEpoch() * 1000);
    }

    void clickOnTimeBoxSwitchesTheEdit()
    {
        Editor ed(sc.packet(0x40));
        // This helper sits hidden inside the visible editor and passes the box's state on as a
        // signal. The spy is attached after the editor is built, so it counts just the two clicks.
        auto *parts = ed.layout->editors.value(7)->findChild<ForTimeTWidget *>();
        QVERIFY(parts);
        QVERIFY(!parts->isVisible());
        QSignalSpy spy(parts, &ForTimeTWidget::signalChBoxState);

        ed.timeBox(7)->click();
        QVERIFY(!ed.timeEdit(7)->isEnabled());
        ed.timeBox(7)->click();
        QVERIFY(ed.timeEdit(7)->isEnabled());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void readOnlyBitCannotBeToggled()
    {
        Editor ed(sc.packet(0x40));
        QCheckBox *locked = ed.checkBox(6);
        QCheckBox *enable = ed.checkBox(5);
        QVERIFY(locked->isChecked() && enable->isChecked());

        // Clicked twice, because a box that undoes only the first click would pass with one. Field
        // 5 is the contrast: an ordinary bit that does change and is stored as false.
        locked->click();
        QVERIFY(locked->isChecked());
        locked->click();
        QVERIFY(locked->isChecked());
        enable->click();
        QVERIFY(!enable->isChecked());

        QCOMPARE(ed.layout->updatePacketFields(), 0);
        QCOMPARE(ed.layout->record->fieldValues.value(6), QVariant(true));
        QCOMPARE(ed.layout->record->fieldValues.value(5), QVariant(false));
    }

    void withoutRecordOrValues()
    {
        PacketEditLayout empty;
        // Without a record the answer is -1, distinct from 0 for success and from the positive
        // numbers of refused fields.
        QCOMPARE(empty.updatePacketFields(), -1);

        Editor ed(sc.packet(0x2B));
        // With no values in the record there is nothing to update: the typed 999 is ignored, the
        // call succeeds and no entry is added.
        ed.layout->record->fieldValues.clear();
        ed.lineEdit(0)->setText("999");
        QCOMPARE(ed.layout->updatePacketFields(), 0);
        QVERIFY(ed.layout->record->fieldValues.isEmpty());
    }

    void editsACopyOfATableRecord()
    {
        DravinTableRecord table(sc.packet(0x2B));
        QWidget host;
        auto *layout = new PacketEditLayout;
        layout->fromDravinTableRecord(table, true);
        host.setLayout(layout);
        QVERIFY(layout->updateable);
        // A different address shows that the record is a copy; the last two checks show that 9
        // reaches the copy while the table keeps its 3.
        QVERIFY(layout->record.data() != &table);

        qobject_cast<QLineEdit *>(layout->editors.value(0))->setText("9");
        QCOMPARE(layout->updatePacketFields(), 0);
        QCOMPARE(layout->record->fieldValues.value(0), QVariant(9u));
        QCOMPARE(table.fieldValues.value(0), QVariant(3u));
    }

    void checkBoxStateSlotWritesNothingToStandardOutput()
    {
        Editor ed(sc.packet(0x40));
        ed.lineEdit(1)->setText("70000");
        QtMessages messages;
        int result = 0;
        // The slot returns what reading the fields gives, here 2 for the refused field 1. It is
        // passed out by reference, since standardOutputOf() returns only the caught bytes.
        const QByteArray out = standardOutputOf([&] { result = ed.layout->slotGetChBoxState(true); });
        QCOMPARE(out, QByteArray());
        QCOMPARE(result, 2);
        QCOMPARE(messages.texts(QtDebugMsg).size(), 1);
        QVERIFY(messages.texts(QtDebugMsg).first().contains("slotGetChBoxState"));
    }

    void fieldMenuOffersAddToPlot()
    {
        Editor ed(sc.packet(0x40));
        QSignalSpy spy(ed.layout, &PacketEditLayout::signalAddField2Graph);
        QStringList entries;
        bool signalCarriesTheSubmenu = false;
        // Queued before the request below, which does not return until the menu closes. Expecting
        // one signal already at this point means it is sent before the popup shows, so a receiver
        // can still fill the submenu. On an early return `entries` stays empty and the checks at
        // the end fail.
        closeNextPopup([&](QMenu *menu) {
            if (!menu || spy.count() != 1)
                return;
            for (QAction *a : menu->actions()) {
                entries << a->text();
                if (a->menu())
                    signalCarriesTheSubmenu = spy.at(0).at(0).value<QMenu *>() == a->menu();
            }
        });
        // Emitted directly in place of a right click; the connected slot runs within this
        // statement.
        emit ed.lineEdit(1)->customContextMenuRequested(QPoint(2, 2));

        QCOMPARE(spy.count(), 1);
        QVERIFY(signalCarriesTheSubmenu);
        QCOMPARE(spy.at(0).at(1).value<TreeItem *>(), sc.packet(0x40));
        QCOMPARE(spy.at(0).at(2).toUInt(), 1u);
        QVERIFY(entries.contains(QStringLiteral("Add to plot")));
    }

    void rowsFlowAndWrap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        // Items of 100 x 20 and 300 x 20, spacing 10, no margins.
        QTest::newRow("wide area") << 600 << QList<QPoint>{{0, 0}, {110, 0}, {220, 0}} << 20;
        // The second item ends at 110 + 100 = 210 and fits in 250. The third would end at 220 +
        // 300 = 520, so it starts a new line at 20 + 10 = 30, making the height 30 + 20 = 50.
        QTest::newRow("wraps") << 250 << QList<QPoint>{{0, 0}, {110, 0}, {0, 30}} << 50;
        // An item wider than the area still gets a line of its own, and the first one is not
        // pushed down: three lines of 20 and two gaps of 10 make 80.
        QTest::newRow("too narrow for one") << 50 << QList<QPoint>{{0, 0}, {0, 30}, {0, 60}} << 80;
    }

    void rowsFlowAndWrap()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        QWidget host;
        // Passing host as parent installs the layout on it, so widgets added below become host's
        // children and are deleted with it.
        auto *layout = new PacketEditLayout(0, 10, 10, &host);
        QList<QWidget *> widgets;
        for (int w : {100, 100, 300}) {
            auto *child = new QWidget;
            child->setFixedSize(w, 20);
            layout->addWidget(child);
            widgets << child;
        }
        // host is never shown, so the layout is given its area by hand; positions can be read
        // straight after.
        layout->setGeometry(QRect(0, 0, width, 200));
        for (int i = 0; i < widgets.size(); ++i)
            QCOMPARE(widgets[i]->pos(), positions[i]);
        QCOMPARE(layout->heightForWidth(width), height);
        // The minimum is the largest item in each direction, 300 by 20, and does not depend on the
        // width just laid out.
        QCOMPARE(layout->minimumSize(), QSize(300, 20));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
DRAVIN_WIDGET_TEST_MAIN(TestPacketEditLayout)
#include "tst_packeteditlayout.moc"
